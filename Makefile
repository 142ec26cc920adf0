# Two commands do all the set-up on a fresh Debian machine:
#   make test   install what is missing, build, run every test
#   make demo   install what is missing, build, convert a bundled sample
#   make windows   the same set-up, then torvane.exe and torvane-batch.exe for Windows
#                  (BUILD/windows/app/), cross-built with MinGW-w64
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo bench format clean windows

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

windows: configure
	@cmake --build $(BUILD) -j $(JOBS) --target torvane_windows
	@echo "Windows programs: $(BUILD)/windows/app/torvane.exe, $(BUILD)/windows/app/torvane-batch.exe"

demo: build
	@scripts/demo.sh $(BUILD)

bench: build
	$(BUILD)/bench/torvane_bench
	$(BUILD)/bench/torvane_batch_bench

format:
	find . -path ./$(BUILD) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf $(BUILD)
