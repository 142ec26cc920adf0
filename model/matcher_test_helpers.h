#pragma once

// Shared set-up for the matcher's tests: a matcher wired to a composite
// table, a decoder and an observer that records what it is told.

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "model/ntsc_decoder.h"
#include "model/pattern_set.h"
#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/png_file_format.h"
#include "support/vector3.h"

#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

using Picture = Bitmap<Vector3<Byte>>;
using Mode = MatcherSettings::Mode;

class RecordingObserver : public MatchObserver {
public:
    PatternSet& patternSet() override { return patterns; }
    void update() override { ++updates; }

    PatternSet patterns;
    int updates = 0;
};

struct MatcherRig {
    MatcherRig() {
        table.build();
        Byte burst[4];
        table.burst(burst);
        decoder.calculateBurst(burst);
        matcher = std::make_unique<CGAMatcher>();
        matcher->setTelevision(&table, &decoder);
        matcher->setObserver(&observer);
        matcher->setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
    }
    // Starts a match with the rig's settings on the picture, or quantises
    // with matching off.
    void start(const Picture& picture, bool match = true) {
        settings.match = match ? MatcherSettings::Match::on : MatcherSettings::Match::off;
        matcher->setSettings(settings);
        matcher->setInput(picture);
        matcher->initialise();
    }
    // Steps until the match ends; returns the steps that did work.
    int finish() {
        int steps = 0;
        while (matcher->isActive()) {
            matcher->step();
            ++steps;
        }
        return steps;
    }

    MatcherSettings settings;
    CompositeTable table;
    NTSCDecoder decoder;
    RecordingObserver observer;
    std::unique_ptr<CGAMatcher> matcher;
};

inline Picture filledPicture(int width, int height, Vector3<Byte> colour) {
    Picture picture(width, height);
    picture.fill(colour);
    return picture;
}

inline Picture randomPicture(std::mt19937& random, int width, int height) {
    Picture picture(width, height);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.row(y)[x] =
                Vector3<Byte>(static_cast<Byte>(byte(random)), static_cast<Byte>(byte(random)),
                              static_cast<Byte>(byte(random)));
        }
    }
    return picture;
}

// A 320-pixel sample doubled to 640 samples, as the driver does.
inline Picture loadSample(const char* name) {
    String path = String(TORVANE_SAMPLES) + "/" + name;
    Picture loaded = PNGFileFormat<Vector3<Byte>>().load(FileSystemObject(path));
    Picture doubled(loaded.width() * 2, loaded.height());
    for (int y = 0; y < loaded.height(); ++y) {
        for (int x = 0; x < loaded.width(); ++x) {
            doubled.row(y)[2 * x] = loaded.row(y)[x];
            doubled.row(y)[2 * x + 1] = loaded.row(y)[x];
        }
    }
    return doubled;
}

// Every window of eight colours the settled scanlines of the colour plane
// show, with the phase the statistics decode it at: (newest column + 2) & 3.
inline std::set<std::pair<std::uint32_t, int>> windowsOf(const Bitmap<Byte>& plane, int firstColumn,
                                                         int endColumn, int rows) {
    std::set<std::pair<std::uint32_t, int>> windows;
    for (int y = 0; y < rows; ++y) {
        const Byte* row = plane.row(y);
        for (int newest = firstColumn; newest < endColumn; ++newest) {
            std::uint32_t key = 0;
            for (int t = 0; t < 8; ++t)
                key |= static_cast<std::uint32_t>(row[newest - 7 + t]) << (4 * t);
            windows.insert({key, (newest + 2) & 3});
        }
    }
    return windows;
}

inline std::set<std::pair<std::uint32_t, int>> contentsOf(const PatternSet& patterns) {
    std::set<std::pair<std::uint32_t, int>> contents;
    for (const PatternSet::Element& element : patterns)
        contents.insert({element.key, element.phase});
    return contents;
}
