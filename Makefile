# Two commands do all the set-up on a fresh Debian machine:
#   make test   install what is missing, build, run every test
#   make demo   install what is missing, build, convert a bundled sample
#   make test-asan the whole suite built with AddressSanitizer and UBSan (BUILD-asan)
#   make fuzz      the libFuzzer targets (clang, ASan + UBSan) in BUILD-fuzz, each run for
#                  FUZZ_SECONDS (default 60)
#   make windows   the same set-up, then torvane.exe and torvane-batch.exe for Windows
#                  (BUILD/windows/app/), cross-built with MinGW-w64
#   make dist      the same build, then the release packages in dist/: a Debian package of the
#                  Linux programs and a zip of the Windows programs
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-asan fuzz demo bench bench-search format clean windows dist

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The sanitizers make every finding fatal; the only leaks tolerated are those inside system
# libraries (scripts/lsan-suppressions.txt). The GUI, Wine and Windows tests are the plain
# build's: Wine and the cross build know nothing of the sanitizers.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test-asan: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_SANITIZE=ON \
		-DTORVANE_WINDOWS=OFF >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTORVANE_FUZZ=ON -DTORVANE_WINDOWS=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_all
	scripts/run-fuzzers.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

windows: configure
	@cmake --build $(BUILD) -j $(JOBS) --target torvane_windows
	@echo "Windows programs: $(BUILD)/windows/app/torvane.exe, $(BUILD)/windows/app/torvane-batch.exe"

dist: build
	@scripts/make-dist.sh $(BUILD) dist

demo: build
	@scripts/demo.sh $(BUILD)

bench: build
	$(BUILD)/bench/torvane_bench
	$(BUILD)/bench/torvane_batch_bench

bench-search: build
	$(BUILD)/bench/torvane_search_bench

format:
	find . -path ./$(BUILD) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz
