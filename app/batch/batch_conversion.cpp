#include "app/batch/batch_conversion.h"

#include "app/batch/json_writer.h"
#include "app/batch/progress_bar.h"
#include "app/driver/conversion_driver.h"
#include "app/driver/output_base_name.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "ntsc/colour_statistics.h"
#include "ntsc/composite_signal.h"
#include "ntsc/ntsc_decoder.h"
#include "support/file_system_object.h"

#include <chrono>
#include <cstdio>
#include <memory>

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
    void showProgress() { progress.show(matcher.rowsSettled(), matcher.totalRows(), elapsed()); }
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
    table.newCGA = options.newCGA;
    NTSCDecoder decoder;
    decoder.fixPrimaries = options.fixPrimaries;
    decoder.hue = options.hue;
    decoder.saturation = options.saturation;
    decoder.contrast = options.contrast;
    decoder.brightness = options.brightness;
    setUpTelevision(table, decoder);

    String note;
    Bitmap<Vector3<Byte>> picture = loadPicture(options.input, options.fit, options.size, &note);
    if (!note.empty() && !options.quiet)
        std::fprintf(stderr, "torvane-batch: note: %s\n", note.toStdString().c_str());

    // The matcher carries an 18 MB waveform table: keep it off the stack.
    auto matcher = std::make_unique<CGAMatcher>();
    matcher->mode = options.mode;
    matcher->palette = options.palette;
    matcher->background = options.background;
    matcher->characterHeight = options.characterHeight;
    matcher->horizontalDiffusion = options.horizontalDiffusion;
    matcher->verticalDiffusion = options.verticalDiffusion;
    // Auto leaves the one-time decision to the matcher's first quantise; on and off take it here.
    if (options.match != BatchOptions::Match::automatic) {
        matcher->decided = true;
        matcher->matchOn = options.match == BatchOptions::Match::on;
    }
    matcher->setRomFile(FileSystemObject(options.rom));

    ColourStatistics statistics;
    statistics.table = &table;
    statistics.decoder = &decoder;
    statistics.autoBrightness = options.autoBrightness;
    statistics.autoSaturation = options.autoSaturation;
    statistics.autoContrastMono = options.fixBlackWhite;
    statistics.autoContrastClip = options.noClipping;

    BatchObserver observer(statistics, *matcher, progress);
    startConversion(*matcher, table, decoder, observer, picture, RomLoading::whenModeNeedsIt);
    BatchResult result;
    result.matched = matcher->matchOn;
    if (matcher->isActive())
        observer.showProgress();
    while (matcher->step()) {
    }
    if (result.matched)
        observer.showProgress();
    progress.finish();

    CompositeSignal signal;
    signal.table = &table;
    signal.decoder = &decoder;
    signal.setColourPlane(matcher->colourPlane);
    finalUpdate(signal, statistics);

    String base = options.output.empty() ? outputBaseName(options.input) : options.output;
    result.outputs = writeOutputs(base, signal, *matcher);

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
    result.quality = measureQuality(picture, signal.decoded());
    return result;
}

std::string batchResultJSON(const BatchOptions& options, const BatchResult& result) {
    static const char* const modes[] = {"text40", "text80", "1bpp", "2bpp", "auto"};
    JSONWriter json;
    json.add("input", options.input);
    json.add("width", result.width);
    json.add("height", result.height);
    json.add("mode", String(modes[options.mode]));
    json.add("palette", options.palette);
    if (options.background == 16)
        json.add("background", String("auto"));
    else
        json.add("background", options.background);
    if (options.characterHeight == 0)
        json.add("characterHeight", String("doubled"));
    else
        json.add("characterHeight", options.characterHeight);
    json.add("newCGA", options.newCGA);
    json.add("fixPrimaries", options.fixPrimaries);
    json.add("matched", result.matched);
    json.add("steps", result.steps);
    json.add("rowsSettled", result.rowsSettled);
    json.add("whiteLevel", result.whiteLevel);
    json.add("blackLevel", result.blackLevel);
    json.add("mostSaturated", result.mostSaturated);
    json.add("clipped", result.clipped);
    json.add("hue", result.hue);
    json.add("saturation", result.saturation);
    json.add("contrast", result.contrast);
    json.add("brightness", result.brightness);
    json.add("meanCIEDE2000", result.quality.meanCIEDE2000);
    json.add("psnr", result.quality.psnr);
    json.add("outputs", result.outputs);
    return json.text();
}
