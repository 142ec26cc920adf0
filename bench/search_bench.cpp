// How close each search comes to the sample pictures, and at what cost: every picture in three
// settings (1bpp foreground 15; 2bpp palette 3 with the "Auto" background; 40-column text at
// character height 2), matched by the greedy, lookahead and refine searches (the refine with the
// perceptual objective, and as refine_pixel with the pixel objective). Each run reports
// the mean CIEDE2000 and the PSNR of the decoded picture against the input (the program's own
// quality figure) and the time of the match; the end of the run prints, per setting, the means
// over the pictures and each search's figures as ratios against greedy in the same run.
//
//   torvane_search_bench [--benchmark_filter=...] [google benchmark options]
//   torvane_search_bench --floor [picture...]
//
// --floor prints instead the lowest mean CIEDE2000 that any video memory gives in 40-column text
// at height 2, per picture: every row group solved exactly for the figure (the pixel objective)
// over every distinct cell at every position, by the refine's row solver with every cell listed.
// Minutes a picture. A picture is a sample's name (tuxfarmer_320x200.png) or a path.

#include "app/driver/conversion_driver.h"
#include "app/driver/quality_figure.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/line_objective.h"
#include "model/match_observer.h"
#include "model/matcher_settings.h"
#include "model/ntsc_decoder.h"
#include "model/pattern_set.h"
#include "model/text_refine.h"
#include "ntsc/composite_signal.h"
#include "support/exception.h"
#include "support/file_system_object.h"
#include "support/worker_pool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures quality and time together for each combination of setting, search and picture. Every
// benchmark runs one match, decodes its result, compares that with the input and stores the
// figures in a map shared by the whole file; the summary then reads only that map. Runs left out
// by a filter are simply absent from it, so the summary checks for what it needs before dividing.
// It must therefore be printed after the benchmarks have run.
class QuietObserver : public MatchObserver {
public:
    PatternSet& patternSet() override { return patterns; }
    void update() override {}
    PatternSet patterns;
};

struct Setting {
    const char* name;
    MatcherSettings::Mode mode;
    int background;
    int characterHeight;
};

const Setting settings[] = {
    {"1bpp_foreground15", MatcherSettings::Mode::graphics1bpp, 15, 1},
    {"2bpp_palette3_auto", MatcherSettings::Mode::graphics2bpp, MatcherSettings::autoBackground, 1},
    {"text40_height2", MatcherSettings::Mode::text40, 15, 2},
};

// File names inside the samples folder. They also end the benchmark names and serve as the
// innermost key of the results, so each has to be unique.
const char* const pictures[] = {
    "chelsea_320x200.png",   "coffee_320x200.png",        "reef_320x200.png",
    "tuxfarmer_320x200.png", "imlogo_rgbi16_320x200.png", "safelanding_rgbi16_320x200.png",
};

struct Search {
    const char* name;
    CGAMatcher::Search search;
    MatcherSettings::Objective objective = MatcherSettings::Objective::perceptual;
};

const Search searches[] = {
    {"greedy", CGAMatcher::Search::greedy},
    {"lookahead", CGAMatcher::Search::lookahead},
    {"refine", CGAMatcher::Search::refine},
    {"refine_pixel", CGAMatcher::Search::refine, MatcherSettings::Objective::pixel},
};

// Holds one run's figures, and also the sums and means over pictures; the zero defaults let a
// fresh object serve as the start of a sum.
struct Figures {
    double ciede2000 = 0;
    double psnr = 0;
    double seconds = 0;
};

// setting -> search -> picture -> figures
std::map<std::string, std::map<std::string, std::map<std::string, Figures>>> results;

// One conversion's parts: the television, the input and the matcher, set up to match.
struct Conversion {
    CompositeTable table;
    NTSCDecoder decoder;
    Bitmap<Vector3<Byte>> input;
    QuietObserver observer;
    std::unique_ptr<CGAMatcher> matcher = std::make_unique<CGAMatcher>();

    Conversion(const Setting& setting, const Search& search, const char* picture) {
        setUpTelevision(table, decoder);
        // A bare name is one of the samples; anything with a folder in it, a file of its own.
        std::string name(picture);
        input = loadPicture(name.find('/') == std::string::npos
                                ? String(TORVANE_SAMPLES) + "/" + picture
                                : String(picture));
        MatcherSettings chosen;
        chosen.mode = setting.mode;
        chosen.background = setting.background;
        chosen.characterHeight = setting.characterHeight;
        chosen.match = MatcherSettings::Match::on;
        chosen.search = search.search;
        chosen.refineObjective = search.objective;
        matcher->setSettings(chosen);
        matcher->setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
        checkPictureSize(input, *matcher, String(picture));
        startConversion(*matcher, table, decoder, observer, input, RomLoading::whenModeNeedsIt);
    }
    // The quality figures of the colour plane as it stands.
    QualityFigure quality() {
        CompositeSignal signal;
        signal.table = &table;
        signal.decoder = &decoder;
        signal.setColourPlane(matcher->colourPlane());
        return measureQuality(input, signal.decoded());
    }
};

void convert(benchmark::State& state, Setting setting, Search search, const char* picture) {
    Conversion conversion(setting, search, picture);
    CGAMatcher& matcher = *conversion.matcher;
    Figures figures;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        matcher.initialise();
        while (matcher.step()) {
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        figures.seconds = seconds;
    }
    QualityFigure quality = conversion.quality();
    figures.ciede2000 = quality.meanCIEDE2000;
    figures.psnr = quality.psnr;
    state.counters["CIEDE2000"] = figures.ciede2000;
    state.counters["PSNR"] = figures.psnr;
    results[setting.name][search.name][picture] = figures;
}

// The exact floor of the figure in 40-column text at height 2 (see the top); returns it, and
// greedy's figure in greedyFigure.
double floorOf(const char* picture, double& greedyFigure) {
    const Setting& text40 = settings[2];
    Conversion conversion(text40, searches[0], picture);
    CGAMatcher& m = *conversion.matcher;
    while (m.step()) {
    }
    greedyFigure = conversion.quality().meanCIEDE2000;
    const Bitmap<Vector3<Byte>>& input = conversion.input;

    constexpr int option = 80; // 40-column text
    TextCells cells;
    cells.prepare(m, option);
    TextRowSolver solver;
    solver.prepare(m, option);
    int lines = m.linesPerRowGroup();
    int groups = m.totalRows() / lines;
    std::atomic<int> next{0};
    WorkerPool& pool = WorkerPool::shared();
    pool.run(pool.threads(), [&](int) {
        TextCells::Scratch cellScratch;
        TextRowSolver::Scratch solverScratch;
        std::vector<LineObjective> objectives(static_cast<std::size_t>(lines));
        std::vector<int> list, lists, candidates;
        for (int g = next++; g < groups; g = next++) {
            for (int i = 0; i < lines; ++i) {
                int y = g * lines + i;
                objectives[static_cast<std::size_t>(i)].prepare(
                    RefineObjective::pixel, conversion.table, conversion.decoder, input.row(y),
                    m.targetPlane().row(y), input.width());
            }
            int positions = input.width() / 16;
            int all = 0;
            lists.clear();
            candidates.clear();
            for (int p = 0; p < positions; ++p) {
                cells.closest(m, g, p, 65536, cellScratch, list);
                all = static_cast<int>(list.size());
                lists.insert(lists.end(), list.begin(), list.end());
                candidates.push_back(list.front());
            }
            solver.solvePixels(m, objectives, g, candidates, lists, all, all, solverScratch);
        }
    });
    return conversion.quality().meanCIEDE2000;
}

int printFloors(int count, char** names) {
    std::vector<const char*> chosen;
    for (int k = 0; k < count; ++k)
        chosen.push_back(names[k]);
    if (chosen.empty())
        chosen.assign(std::begin(pictures), std::end(pictures));
    double floorSum = 0;
    double greedySum = 0;
    std::printf("40-column text, height 2: greedy and the lowest figure any video memory gives\n");
    for (const char* picture : chosen) {
        double greedy = 0;
        auto start = std::chrono::steady_clock::now();
        double lowest = floorOf(picture, greedy);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("  %-32s %6.3f -> %6.3f (%.3f) in %.0f s\n", picture, greedy, lowest,
                    lowest / greedy, seconds);
        std::fflush(stdout);
        floorSum += lowest;
        greedySum += greedy;
    }
    double n = static_cast<double>(chosen.size());
    std::printf("  mean %6.3f -> %6.3f (%.3f)\n", greedySum / n, floorSum / n,
                floorSum / greedySum);
    return 0;
}

void printSummary() {
    std::printf("\nMeans over the pictures, and ratios against greedy (CIEDE2000: lower is "
                "better; time: the match alone):\n\n");
    std::printf("| setting | search | mean CIEDE2000 | PSNR (dB) | time (s) | CIEDE2000 / greedy "
                "| time / greedy |\n|---|---|---|---|---|---|---|\n");
    for (const Setting& setting : settings) {
        auto& bySearch = results[setting.name];
        auto mean = [](const std::map<std::string, Figures>& byPicture) {
            Figures sum;
            for (const auto& [picture, f] : byPicture) {
                sum.ciede2000 += f.ciede2000;
                sum.psnr += f.psnr;
                sum.seconds += f.seconds;
            }
            double n = byPicture.empty() ? 1 : static_cast<double>(byPicture.size());
            return Figures{sum.ciede2000 / n, sum.psnr / n, sum.seconds / n};
        };
        if (bySearch.count("greedy") == 0)
            continue;
        Figures greedy = mean(bySearch["greedy"]);
        for (const Search& search : searches) {
            if (bySearch.count(search.name) == 0)
                continue;
            Figures f = mean(bySearch[search.name]);
            std::printf("| %s | %s | %.2f | %.2f | %.3f | %.3f | %.1fx |\n", setting.name,
                        search.name, f.ciede2000, f.psnr, f.seconds, f.ciede2000 / greedy.ciede2000,
                        f.seconds / greedy.seconds);
        }
    }
    for (const char* better : {"refine", "refine_pixel"}) {
        std::printf("\nPer picture, mean CIEDE2000 (greedy -> %s):\n", better);
        for (const Setting& setting : settings) {
            auto& bySearch = results[setting.name];
            for (const auto& [picture, f] : bySearch["greedy"]) {
                auto refined = bySearch[better].find(picture);
                if (refined == bySearch[better].end())
                    continue;
                std::printf("  %-20s %-32s %6.2f -> %6.2f (%.3f)\n", setting.name, picture.c_str(),
                            f.ciede2000, refined->second.ciede2000,
                            refined->second.ciede2000 / f.ciede2000);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--floor") {
        try {
            return printFloors(argc - 2, argv + 2);
        } catch (const Exception& exception) {
            std::fprintf(stderr, "torvane_search_bench: %s\n",
                         exception.message().toStdString().c_str());
            return 1;
        }
    }
    for (const Setting& setting : settings) {
        for (const char* picture : pictures) {
            for (const Search& search : searches) {
                std::string name = std::string(setting.name) + "/" + search.name + "/" + picture;
                benchmark::RegisterBenchmark(name.c_str(), convert, setting, search, picture)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
