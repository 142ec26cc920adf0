// The main window on the headless display matching a whole 640x200 picture in 2bpp with the
// background "Auto", as a user sets it up (the combo boxes chosen after the window shows), with
// the program's own idle turns and message dispatching, against torvane-batch's whole run of
// the same conversion in the same run; and the window in the text modes and in mode "Auto",
// where single steps are long, for the longest idle turn (run it under taskset -c with one or
// two processors to see a machine with few cores).

#include "app/batch/batch_conversion.h"
#include "app/batch/progress_bar.h"
#include "app/driver/conversion_driver.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "platform/linux/headless.h"
#include "support/file_system_object.h"
#include "toolkit/window_class.h"
#include "ui/torvane_window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

String samplePath() {
    const char* name = std::getenv("TORVANE_BENCH_SAMPLE");
    return String(TORVANE_SAMPLES) + "/" + (name != nullptr ? name : "chelsea_320x200.png");
}

void dispatchWaiting() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Combo box indices as the window lists them; -1 leaves the default.
struct WindowSettings {
    int mode;
    int background;
    int characterHeight;
    int search = -1;
};

void windowMatch(benchmark::State& state, WindowSettings settings) {
    // A fresh display forgets the classes and fonts of the benchmark before.
    platformUseHeadlessDisplay();
    auto windowClass = std::make_unique<WindowClass>();
    windowClass->createMessageFont();
    windowClass->registerClass(GetModuleHandleW(nullptr));
    long turns = 0;
    // The longest idle turn with its messages: how long input may have to wait.
    std::chrono::steady_clock::duration longest{};
    for (auto _ : state) {
        CompositeTable table;
        NTSCDecoder decoder;
        setUpTelevision(table, decoder);
        auto matcher = std::make_unique<CGAMatcher>();
        auto window = std::make_unique<TorvaneWindow>();
        matcher->setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
        Bitmap<Vector3<Byte>> picture = loadPicture(samplePath());
        startConversion(*matcher, table, decoder, *window, picture, RomLoading::always);
        window->setModel(matcher.get(), &table, &decoder);
        window->output.setColourPlane(matcher->colourPlane());
        window->setClass(windowClass.get());
        window->create();
        headlessSelect(window->modeCombo.hWnd(), settings.mode);
        if (settings.background >= 0)
            headlessSelect(window->backgroundCombo.hWnd(), settings.background);
        if (settings.characterHeight >= 0)
            headlessSelect(window->characterHeightCombo.hWnd(), settings.characterHeight);
        if (settings.search >= 0)
            headlessSelect(window->searchCombo.hWnd(), settings.search);
        // The program's loop: an idle turn, then every message waiting.
        for (bool more = true; more; ++turns) {
            auto start = std::chrono::steady_clock::now();
            more = window->matchFor(std::chrono::milliseconds(6));
            dispatchWaiting();
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
        }
        dispatchWaiting();
        benchmark::DoNotOptimize(window->output.displayedBitmap().row(0));
    }
    state.counters["turns"] = static_cast<double>(turns) / static_cast<double>(state.iterations());
    state.counters["longest_turn_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}

void batchConversion(benchmark::State& state) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("torvane-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    BatchOptions options;
    options.input = samplePath();
    options.output = String((folder / "bench").string());
    options.quiet = true;
    options.settings.matcher.mode = MatcherSettings::Mode::graphics2bpp;
    options.settings.matcher.background = MatcherSettings::autoBackground;
    ProgressBar progress(stderr, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(runBatchConversion(options, progress));
    std::filesystem::remove_all(folder);
}

BENCHMARK(batchConversion)
    ->Name("window_2bpp_auto_background/batch")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void registerWindow(const char* name, WindowSettings settings) {
    benchmark::RegisterBenchmark(name, windowMatch, settings)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

// Registered before main runs, as the BENCHMARK macros are.
const bool windowsRegistered = [] {
    registerWindow("window_2bpp_auto_background/window", {3, 16, -1});
    registerWindow("window_text40_height8/window", {0, -1, 8});
    registerWindow("window_text80_height8/window", {1, -1, 8});
    registerWindow("window_auto_mode_height8/window", {4, -1, 8});
    registerWindow("window_text40_height8_lookahead/window", {0, -1, 8, 1});
    registerWindow("window_text40_height8_refine/window", {0, -1, 8, 2});
    registerWindow("window_2bpp_auto_background_refine/window", {3, 16, -1, 2});
    registerWindow("window_1bpp_refine/window", {2, -1, -1, 2});
    registerWindow("window_text40_height2_refine/window", {0, -1, 2, 2});
    registerWindow("window_text80_height8_refine/window", {1, -1, 8, 2});
    registerWindow("window_text80_height2_refine/window", {1, -1, 2, 2});
    registerWindow("window_auto_mode_height8_refine/window", {4, -1, 8, 2});
    registerWindow("window_auto_mode_height2_refine/window", {4, -1, 2, 2});
    return true;
}();

} // namespace
