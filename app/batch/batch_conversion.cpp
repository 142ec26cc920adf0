#include "app/batch/batch_conversion.h"

#include "app/batch/progress_bar.h"
#include "app/batch/run_settings.h"
#include "app/driver/conversion_driver.h"
#include "app/driver/output_base_name.h"
#include "export/dos_export.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "model/ntsc_decoder.h"
#include "model/refine_search.h"
#include "ntsc/colour_statistics.h"
#include "ntsc/composite_signal.h"
#include "ntsc/television_settings.h"
#include "support/file_system_object.h"
#include "support/output_set.h"
#include "support/worker_pool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// Stands where the main window stands in the interactive program: the matcher fills its pattern
// set and reports every step. The statistics wait for the end, so a step only moves the bar.
class BatchObserver : public MatchObserver {
public:
    BatchObserver(ColourStatistics& statistics, CGAMatcher& matcher, ProgressBar& progress)
        : statistics(statistics), matcher(matcher), progress(progress),
          start(std::chrono::steady_clock::now()) {}

    PatternSet& patternSet() override { return statistics.patternSet; }
    void update() override {
        ++steps;
        showProgress();
    }
    void showProgress() {
        const RefineSearch* refine = matcher.refinement();
        const MatcherSettings& settings = matcher.settings();
        int lines = std::max(matcher.linesPerRowGroup(), 1);
        if (refine == nullptr && settings.search == MatcherSettings::Search::refine &&
            matcher.isActive()) {
            // The greedy match is the first of the passes over the row groups.
            int groups = matcher.totalRows() / lines;
            progress.show(
                matcher.rowsSettled() / lines, groups * (settings.refinePasses + 1), elapsed(),
                "greedy, then " + std::to_string(settings.refinePasses) + " refine passes");
            return;
        }
        if (refine == nullptr || refine->groupCount() == 0) {
            progress.show(matcher.rowsSettled(), matcher.totalRows(), elapsed());
            return;
        }
        // The greedy match and then each refine pass over the row groups, as one bar.
        int groups = refine->groupCount();
        int pass = std::min(refine->pass(), refine->passes());
        int done = matcher.isActive() ? groups * pass + refine->groupsDone()
                                      : groups * (refine->passes() + 1);
        progress.show(done, groups * (refine->passes() + 1), elapsed(),
                      "refine pass " + std::to_string(pass) + "/" +
                          std::to_string(refine->passes()));
    }
    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    long long steps = 0;

private:
    ColourStatistics& statistics;
    CGAMatcher& matcher;
    ProgressBar& progress;
    std::chrono::steady_clock::time_point start;
};

} // namespace

BatchResult runBatchConversion(const BatchOptions& options, ProgressBar& progress) {
    CompositeTable table;
    NTSCDecoder decoder;
    ColourStatistics statistics;
    statistics.table = &table;
    statistics.decoder = &decoder;
    applyTelevisionSettings(options.settings.television, table, decoder, statistics);
    setUpTelevision(table, decoder);

    String note;
    Bitmap<Vector3<Byte>> picture = loadPicture(options.input, options.fit, options.size, &note);
    if (!note.empty() && !options.quiet)
        std::fprintf(stderr, "torvane-batch: note: %s\n", note.toStdString().c_str());

    // The matcher carries its planes and tables: keep it off the stack.
    auto matcher = std::make_unique<CGAMatcher>();
    // Threads start once, here, and serve every step of the match.
    std::optional<WorkerPool> ownPool;
    if (options.threads > 0 || options.plainForms)
        ownPool.emplace(options.plainForms ? 1 : options.threads);
    matcher->pool = ownPool ? &*ownPool : &WorkerPool::shared();
    if (options.plainForms)
        matcher->searchForm = CGAMatcher::SearchForm::plain;
    // Auto leaves the one-time decision to the matcher's first quantise; on and off take it here.
    matcher->setSettings(options.settings.matcher);
    matcher->setRomFile(userFileSystemObject(options.rom, String("--rom")));

    String base = options.output.empty() ? outputBaseName(options.input) : options.output;
    checkOutputNames(base, options.input, *matcher);
    checkPictureSize(picture, *matcher, options.input);

    BatchObserver observer(statistics, *matcher, progress);
    startConversion(*matcher, table, decoder, observer, picture, RomLoading::whenModeNeedsIt);
    BatchResult result;
    result.matched = matcher->matchOn();
    if (matcher->isActive())
        observer.showProgress();
    double matchStart = observer.elapsed();
    while (matcher->step()) {
    }
    result.matchSeconds = observer.elapsed() - matchStart;
    if (matcher->refinement() != nullptr)
        result.refinePasses = matcher->refinement()->passesRun();
    if (result.matched)
        observer.showProgress();
    progress.finish();

    CompositeSignal signal;
    signal.table = &table;
    signal.decoder = &decoder;
    signal.setColourPlane(matcher->colourPlane());
    finalUpdate(signal, statistics);

    OutputSet outputs;
    addOutputs(outputs, base, options.input, signal, *matcher);
    // The DOS outputs join the same set: a picture the card cannot show adds none of them but
    // still leaves the five standard files behind.
    if (options.dos) {
        DosExport dos = addDosOutputs(outputs, base, *matcher);
        result.dosNotes = dos.notes;
        if (!dos.refusal.empty())
            result.dosRefusal = "no DOS viewer: " + dos.refusal;
    }
    // Last of the set, so that it appears only with the outputs it describes.
    if (options.writeSettings)
        addSettingsOutput(outputs, options, base);
    outputs.commit();
    result.outputs = outputs.names();

    result.width = picture.width();
    result.height = picture.height();
    result.steps = observer.steps;
    result.rowsSettled = matcher->rowsSettled();
    result.whiteLevel = statistics.whiteLevel;
    result.blackLevel = statistics.blackLevel;
    result.mostSaturated = statistics.mostSaturated;
    result.clipped = statistics.clippedCount;
    result.hue = decoder.hue;
    result.saturation = decoder.saturation;
    result.contrast = decoder.contrast;
    result.brightness = decoder.brightness;
    result.quality = options.plainForms ? measureQualityPlain(picture, signal.decoded())
                                        : measureQuality(picture, signal.decoded(), matcher->pool);
    return result;
}

namespace {

// One line per picture (JSON Lines); a file name that is not valid UTF-8 keeps its place with
// U+FFFD for the bytes that are not.
std::string jsonLine(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

std::string batchSkippedJSON(const String& input) {
    nlohmann::ordered_json json;
    json["input"] = input.toStdString();
    json["skipped"] = true;
    return jsonLine(json);
}

std::string batchFailedJSON(const String& input, const std::string& message) {
    nlohmann::ordered_json json;
    json["input"] = input.toStdString();
    json["error"] = message;
    return jsonLine(json);
}

std::string batchResultJSON(const BatchOptions& options, const BatchResult& result) {
    static const char* const modes[] = {"text40", "text80", "1bpp", "2bpp", "auto"};
    const MatcherSettings& matcher = options.settings.matcher;
    const TelevisionSettings& television = options.settings.television;
    // In the order a reader sees them; JSON has no NaN or infinity, so those become null.
    nlohmann::ordered_json json;
    auto number = [](double value) {
        return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
    };
    json["input"] = options.input.toStdString();
    json["width"] = result.width;
    json["height"] = result.height;
    json["mode"] = modes[static_cast<int>(matcher.mode)];
    json["palette"] = matcher.palette;
    if (matcher.background == MatcherSettings::autoBackground)
        json["background"] = "auto";
    else
        json["background"] = matcher.background;
    if (matcher.characterHeight == MatcherSettings::doubledHeight)
        json["characterHeight"] = "doubled";
    else
        json["characterHeight"] = matcher.characterHeight;
    json["newCGA"] = television.newCGA;
    json["fixPrimaries"] = television.fixPrimaries;
    json["matched"] = result.matched;
    json["steps"] = result.steps;
    json["rowsSettled"] = result.rowsSettled;
    json["whiteLevel"] = number(result.whiteLevel);
    json["blackLevel"] = number(result.blackLevel);
    json["mostSaturated"] = number(result.mostSaturated);
    json["clipped"] = result.clipped;
    json["hue"] = number(result.hue);
    json["saturation"] = number(result.saturation);
    json["contrast"] = number(result.contrast);
    json["brightness"] = number(result.brightness);
    json["meanCIEDE2000"] = number(result.quality.meanCIEDE2000);
    json["psnr"] = number(result.quality.psnr);
    // The default search adds nothing, so the greedy results read as they always have.
    static const char* const searches[] = {"greedy", "lookahead", "refine"};
    using Search = MatcherSettings::Search;
    if (matcher.search != Search::greedy) {
        json["search"] = searches[static_cast<int>(matcher.search)];
        if (matcher.search == Search::lookahead)
            json["lookahead"] = matcher.lookaheadPositions;
        if (matcher.search == Search::refine) {
            static const char* const objectives[] = {"signal", "perceptual", "pixel"};
            json["objective"] = objectives[static_cast<int>(matcher.refineObjective)];
            json["refinePasses"] = result.refinePasses;
        }
        json["matchSeconds"] = number(result.matchSeconds);
    }
    json["outputs"] = nlohmann::ordered_json::array();
    for (const String& name : result.outputs)
        json["outputs"].push_back(name.toStdString());
    return jsonLine(json);
}
