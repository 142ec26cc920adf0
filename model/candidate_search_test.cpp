#include "model/matcher_test_helpers.h"

#include "model/candidate_search.h"
#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

// The fast search must give exactly what the plain one gives: the same
// words, colours, row options and pattern set after every step.

namespace {

struct Settings {
    int width, height, mode, palette, background, characterHeight;
    int horizontalDiffusion, verticalDiffusion;
    bool newCGA;
    double hue, saturation, contrast, brightness;
    bool fixPrimaries;
};

std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << s.width << "x" << s.height << " mode " << s.mode << " palette " << s.palette
               << " background " << s.background << " height " << s.characterHeight << " diffusion "
               << s.horizontalDiffusion << "/" << s.verticalDiffusion
               << (s.newCGA ? " new" : " old") << " hue " << s.hue << " saturation " << s.saturation
               << " contrast " << s.contrast << " brightness " << s.brightness
               << (s.fixPrimaries ? " fixed" : "");
}

void configure(MatcherRig& rig, const Settings& s, CGAMatcher::SearchForm form, int threads) {
    rig.table.newCGA = s.newCGA;
    rig.table.build();
    rig.decoder.hue = s.hue;
    rig.decoder.saturation = s.saturation;
    rig.decoder.contrast = s.contrast;
    rig.decoder.brightness = s.brightness;
    rig.decoder.fixPrimaries = s.fixPrimaries;
    Byte burst[4];
    rig.table.burst(burst);
    rig.decoder.calculateBurst(burst);
    rig.settings.mode = static_cast<Mode>(s.mode);
    rig.settings.palette = s.palette;
    rig.settings.background = s.background;
    rig.settings.characterHeight = s.characterHeight;
    rig.settings.horizontalDiffusion = s.horizontalDiffusion;
    rig.settings.verticalDiffusion = s.verticalDiffusion;
    CGAMatcher& m = *rig.matcher;
    m.searchForm = form;
    m.threadCount = threads;
}

std::vector<std::pair<std::uint32_t, int>> ordered(const PatternSet& set) {
    std::vector<std::pair<std::uint32_t, int>> elements;
    for (const PatternSet::Element& e : set)
        elements.push_back({e.key, e.phase});
    return elements;
}

// Runs both forms side by side, comparing after every step. Returns the
// positions the fast form handed to the plain search.
long compareForms(const Settings& s, const Picture& picture, int threads) {
    SCOPED_TRACE(testing::Message() << s << " threads " << threads);
    MatcherRig plain;
    MatcherRig fast;
    configure(plain, s, CGAMatcher::SearchForm::plain, 1);
    configure(fast, s, CGAMatcher::SearchForm::fast, threads);
    plain.start(picture);
    fast.start(picture);
    CGAMatcher& p = *plain.matcher;
    CGAMatcher& f = *fast.matcher;
    int steps = 0;
    while (p.isActive()) {
        bool more = p.step();
        EXPECT_EQ(f.step(), more) << "step " << steps;
        ++steps;
        bool same = std::vector<unsigned short>(f.vram().begin(), f.vram().end()) ==
                    std::vector<unsigned short>(p.vram().begin(), p.vram().end());
        for (int y = 0; y < p.colourPlane().height(); ++y) {
            same = same && std::vector<Byte>(f.colourPlane().row(y),
                                             f.colourPlane().row(y) + p.colourPlane().width()) ==
                               std::vector<Byte>(p.colourPlane().row(y),
                                                 p.colourPlane().row(y) + p.colourPlane().width());
        }
        if (!same) {
            ADD_FAILURE() << "the forms differ after step " << steps;
            return -1;
        }
    }
    EXPECT_FALSE(f.isActive());
    EXPECT_EQ(std::vector<int>(f.rowOptions().begin(), f.rowOptions().end()),
              std::vector<int>(p.rowOptions().begin(), p.rowOptions().end()));
    EXPECT_EQ(ordered(fast.observer.patterns), ordered(plain.observer.patterns));
    return f.searchFallbacks();
}

TEST(CandidateSearch, FastFormMatchesPlainFormOnRandomInputs) {
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int diffusions[] = {0, 1, 77, 256, 300, 512};
    for (int run = 0; run < 40; ++run) {
        Settings s;
        s.mode = run % 5;
        s.palette = pick(0, 3);
        s.background = pick(0, 3) == 0 ? 16 : pick(0, 15);
        s.characterHeight = pick(0, 8);
        bool text = s.mode == 0 || s.mode == 1 || s.mode == 4;
        int lines = !text ? 1 : s.characterHeight == 0 ? 2 : s.characterHeight;
        s.width = pick(1, 4) * 16 + (pick(0, 1) ? pick(0, 15) : 0);
        s.height = lines * pick(1, text ? 2 : 4) + pick(0, 1);
        s.horizontalDiffusion = diffusions[pick(0, 5)];
        s.verticalDiffusion = diffusions[pick(0, 5)];
        s.newCGA = pick(0, 1) == 1;
        s.hue = pick(-180, 180);
        s.saturation = pick(0, 40) / 10.0;
        s.contrast = pick(5, 40) / 10.0;
        s.brightness = pick(-10, 10) / 10.0;
        s.fixPrimaries = pick(0, 1) == 1;
        Picture picture = randomPicture(random, s.width, s.height);
        long fallbacks = compareForms(s, picture, pick(0, 1) ? 0 : pick(1, 5));
        if (HasFailure())
            return;
        // Ordinary settings keep every error inside the lanes.
        if (s.horizontalDiffusion <= 256 && s.verticalDiffusion <= 256) {
            EXPECT_EQ(fallbacks, 0) << s;
        }
    }
}

TEST(CandidateSearch, FastFormMatchesPlainFormOnASamplePicture) {
    Picture sample = loadSample("coffee_320x200.png");
    Picture part = sample.subBitmap(200, 60, 96, 16);
    Settings text{96, 16, 0, 3, 0, 8, 256, 256, false, 0, 1, 1, 0, false};
    EXPECT_EQ(compareForms(text, part, 0), 0);
    Settings graphics{96, 16, 3, 0, 16, 1, 256, 256, true, 0, 1, 1, 0, false};
    EXPECT_EQ(compareForms(graphics, part, 0), 0);
}

// Settings the random runs do not reach: pictures narrower than a position
// or not a multiple of the position step, a television with contrast or
// saturation at 0 (the target then holds no signal or no colour), extreme
// television settings and the strongest diffusion in each mode.
TEST(CandidateSearch, FastFormMatchesPlainFormAtTheEdges) {
    const Settings cases[] = {
        // width, height, mode, palette, background, height, diffusions, card, television
        {10, 3, 2, 3, 16, 1, 256, 256, false, 0, 1, 1, 0, false},
        {15, 2, 4, 3, 15, 1, 256, 256, false, 0, 1, 1, 0, false},
        {17, 3, 3, 1, 16, 1, 512, 512, true, 0, 1, 1, 0, false},
        {24, 4, 1, 3, 2, 2, 512, 0, false, 0, 1, 1, 0, false},
        {24, 2, 0, 3, 16, 0, 0, 512, false, 0, 1, 1, 0, true},
        {40, 2, 3, 2, 16, 1, 256, 256, false, 0, 1, 0, 0, false},
        {40, 2, 4, 3, 15, 1, 256, 256, true, 90, 0, 1, -2, true},
        {48, 2, 0, 3, 5, 1, 512, 512, false, 0, 4, 4, 2, false},
    };
    std::mt19937 random(77);
    for (const Settings& s : cases) {
        Picture picture = randomPicture(random, s.width, s.height);
        compareForms(s, picture, 0);
        compareForms(s, picture, 3);
        if (HasFailure())
            return;
    }
}

// With the strongest diffusion a colour the option cannot show piles up
// error without bound; past what 32-bit lanes hold the fast form must hand
// those positions to the plain search and still agree.
TEST(CandidateSearch, ErrorsBeyondTheLanesFallBackToThePlainSearch) {
    Settings s{320, 24, 2, 3, 1, 1, 512, 512, false, 0, 1, 1, 0, false};
    Picture white = filledPicture(s.width, s.height, Vector3<Byte>(255, 255, 255));
    compareForms(s, white, 0);
    MatcherRig rig;
    configure(rig, s, CGAMatcher::SearchForm::fast, 0);
    rig.start(white);
    rig.finish();
    EXPECT_GT(rig.matcher->searchFallbacks(), 0);
}

// The search on its own, sixteen 1bpp-sized candidates whose waveforms are
// flat at 100 f: with a zero error the target picks its candidate; errors
// whose squares the 32-bit lanes cannot hold hand the position back (-1),
// also where the lanes' products would pass the range of a signed int.
TEST(CandidateSearch, LanesPastTheirRangeHandThePositionBack) {
    const int s = 4;
    std::vector<short> waveforms(16 * (s + 1));
    std::vector<int> allowed;
    for (int f = 0; f < 16; ++f) {
        allowed.push_back(f);
        for (int j = 0; j <= s; ++j)
            waveforms[static_cast<std::size_t>(f * (s + 1) + j)] = static_cast<short>(100 * f);
    }
    struct Case {
        int error;
        int target;
        int diffusion;
        int expected;
    };
    // 23169 is the largest error the lanes square exactly at s = 4; candidate
    // 0 has the largest error of all.
    const Case cases[] = {
        {0, 700, 256, 7},        {8 * 23169, 0, 0, 15},   {8 * 23170, 0, 0, -1},
        {8 * 40000, 0, 512, -1}, {1 << 30, 700, 512, -1}, {-(1 << 30), 700, 32768, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << c.error << " diffusion " << c.diffusion);
        CandidateSearch search;
        search.addOption(64, s, 1, waveforms.data(), 0, allowed);
        std::vector<int> error(s + 1, c.error);
        std::vector<short> target(s + 1, static_cast<short>(c.target));
        CandidateSearch::Position position{};
        position.error[0] = error.data();
        position.target[0] = target.data();
        position.horizontalDiffusion = c.diffusion;
        position.verticalDiffusion = c.diffusion;
        EXPECT_EQ(search.search(64, position), c.expected);
        EXPECT_EQ(search.fallbacks(), c.expected < 0 ? 1 : 0);
    }
}

// Many candidates with the same error, spread over every thread's range: shared out over the
// threads (each starting on its own range, then taking blocks of the others'), the search must
// still give the lowest candidate of the lowest error, with and without a bound, for every
// number of threads and with a pool larger than the threads asked for.
TEST(CandidateSearch, SharedSearchKeepsTheLowestOfEqualErrors) {
    const int s = 8;
    const int lines = 2;
    const int count = 4096;
    const int block = (s + 1) * lines;
    std::mt19937 random(4242);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    WorkerPool pool(8);
    std::vector<int> noError(block, 0);
    for (int round = 0; round < 12; ++round) {
        std::vector<short> target(block);
        for (short& t : target)
            t = static_cast<short>(pick(-300, 300));
        // Each candidate is the target off by one of three patterns of offsets, with signs of
        // its own: three errors only, the lowest shared by one candidate in `rare` or so.
        const int patterns[3][2] = {{1, 0}, {2, 1}, {3, 2}};
        int rare = round % 3 == 0 ? 20 : round % 3 == 1 ? 400 : 3000;
        std::vector<short> waveforms(static_cast<std::size_t>(count) * block);
        std::vector<int> allowed;
        std::vector<std::uint64_t> errors(count);
        for (int f = 0; f < count; ++f) {
            int pattern = pick(0, rare - 1) == 0 ? 0 : pick(1, 2);
            std::uint64_t sum = 0;
            for (int k = 0; k < block; ++k) {
                int offset = patterns[pattern][k % 2] * (pick(0, 1) == 1 ? -1 : 1);
                waveforms[static_cast<std::size_t>(f) * block + k] =
                    static_cast<short>(target[static_cast<std::size_t>(k)] + offset);
                int j = k % (s + 1);
                sum += static_cast<std::uint64_t>((j == 0 || j == s ? 1 : 2) * offset * offset);
            }
            errors[static_cast<std::size_t>(f)] = sum;
            // Some left out, as a character set leaves characters out.
            if (f % 7 != 3)
                allowed.push_back(f);
        }
        // The plain search's answer: with no error carried and no diffusion, the weighted
        // squares of the offsets.
        int expected = -1;
        for (int f : allowed) {
            if (expected < 0 ||
                errors[static_cast<std::size_t>(f)] < errors[static_cast<std::size_t>(expected)])
                expected = f;
        }
        std::uint64_t lowest = errors[static_cast<std::size_t>(expected)];
        CandidateSearch search;
        search.addOption(81, s, lines, waveforms.data(), 0, allowed, &pool, 0);
        CandidateSearch::Position position{};
        for (int i = 0; i < lines; ++i) {
            position.error[i] = noError.data() + i * (s + 1);
            position.target[i] = target.data() + i * (s + 1);
        }
        int seed = allowed[static_cast<std::size_t>(pick(0, static_cast<int>(allowed.size()) - 1))];
        for (std::uint64_t bound :
             {std::uint64_t(UINT64_MAX), lowest + 1, errors[static_cast<std::size_t>(seed)] + 1}) {
            for (int threads : {1, 2, 3, 5, 8}) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << " bound " << bound << " threads " << threads);
                EXPECT_EQ(search.search(81, position, bound, &pool, threads), expected);
            }
        }
        EXPECT_EQ(search.fallbacks(), 0);
    }
}

// A row of positions whose inputs depend on the winners before them: each winner adds to the
// error of the next position's first samples, as the diffusion does.
class TestRow final : public CandidateSearch::RowRun {
public:
    TestRow(int s, int lines, int positions, std::vector<int> start, std::vector<short> target)
        : s(s), lines(lines), width(positions * s + 5), start(std::move(start)),
          target(std::move(target)), copies(8), kept(8) {}

    void begin(int seat) override { copies[static_cast<std::size_t>(seat)] = start; }
    std::uint64_t inputs(int seat, int p, CandidateSearch::Position& position) override {
        for (int i = 0; i < lines; ++i) {
            int x = (first + p) * s;
            position.error[i] = copies[static_cast<std::size_t>(seat)].data() + i * width + x;
            position.target[i] = target.data() + i * width + x;
        }
        position.horizontalDiffusion = 256;
        position.verticalDiffusion = 256;
        return UINT64_MAX;
    }
    void advance(int seat, int p, int winner) override {
        std::vector<int>& row = copies[static_cast<std::size_t>(seat)];
        int x = (first + p) * s;
        for (int i = 0; i < lines; ++i) {
            for (int k = 1; k <= 4; ++k)
                row[static_cast<std::size_t>(i * width + x + s + k)] += (winner % 9 - 4) * 40 * k;
        }
    }
    void keep(int seat, int) override {
        kept[static_cast<std::size_t>(seat)] = copies[static_cast<std::size_t>(seat)];
    }
    void restore(int seat) override {
        copies[static_cast<std::size_t>(seat)] = kept[static_cast<std::size_t>(seat)];
    }
    void settle(int p, int winner) override {
        // Slow, as showing a winner is: the calling thread falls behind the others, which then
        // publish positions (and the run's end) it has not settled yet.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (std::chrono::steady_clock::now() < until)
            ;
        EXPECT_EQ(first + p, static_cast<int>(settled.size()));
        settled.push_back(winner);
    }
    // The plain order: each position searched on its own, its winner advanced, in turn.
    std::vector<int> oneByOne(CandidateSearch& search, int option, int positions) {
        copies[0] = start;
        first = 0;
        std::vector<int> winners;
        for (int p = 0; p < positions; ++p) {
            CandidateSearch::Position position{};
            std::uint64_t bound = inputs(0, p, position);
            int winner = search.search(option, position, bound);
            winners.push_back(winner);
            if (winner < 0)
                break;
            advance(0, p, winner);
        }
        return winners;
    }

    int s, lines, width;
    std::vector<int> start;
    std::vector<short> target;
    std::vector<std::vector<int>> copies; // per seat; seat 0: the row
    std::vector<std::vector<int>> kept;
    std::vector<int> settled;
    int first = 0; // the position the run at hand began with
};

// A run of positions on the pool gives each position the candidate the search of that position
// alone gives, on any number of threads (with seats that come late taking up the positions
// done, and seats that take a winner ahead of time and find it wrong going back), stopped at a
// deadline after every position, and up to a position that needs the plain search.
TEST(CandidateSearch, RowRunGivesEveryPositionTheSearchsCandidate) {
    const int s = 8;
    const int lines = 2;
    const int count = 2048;
    const int positions = 12;
    std::mt19937 random(1312);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int block = (s + 1) * lines;
    std::vector<short> waveforms(static_cast<std::size_t>(count) * block);
    for (short& w : waveforms)
        w = static_cast<short>(pick(-200, 200));
    // Some candidates share a waveform, as many text cells do.
    for (int f = 1; f < count; f += 5)
        std::copy_n(waveforms.begin() + (f - 1) * block, block, waveforms.begin() + f * block);
    std::vector<int> allowed;
    for (int f = 0; f < count; ++f) {
        if (f % 11 != 4)
            allowed.push_back(f);
    }
    int width = positions * s + 5;
    std::vector<int> start(static_cast<std::size_t>(lines * width));
    std::vector<short> target(start.size());
    for (int& e : start)
        e = pick(-800, 800);
    for (short& t : target)
        t = static_cast<short>(pick(-150, 150));
    WorkerPool pool(8);
    auto forever = std::chrono::steady_clock::time_point::max();
    for (int bad : {-1, 7}) {
        std::vector<int> withBad = start;
        if (bad >= 0)
            withBad[static_cast<std::size_t>(width + bad * s + 2)] = (1 << 30) + 100000;
        TestRow row(s, lines, positions, withBad, target);
        CandidateSearch search;
        search.addOption(81, s, lines, waveforms.data(), 0, allowed);
        std::vector<int> expected = row.oneByOne(search, 81, positions);
        ASSERT_EQ(expected.back() < 0, bad >= 0);
        if (bad >= 0)
            expected.pop_back();
        for (int threads : {2, 3, 8}) {
            for (bool cut : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "bad " << bad << " threads " << threads << (cut ? " cut" : ""));
                ASSERT_TRUE(search.sharesRows(81, threads));
                row.copies[0] = row.start;
                row.settled.clear();
                long fallbacks = search.fallbacks();
                int done = 0;
                CandidateSearch::RowOutcome outcome;
                for (int runs = 0; done < positions && runs < 2 * positions; ++runs) {
                    // The run begins where the last one stopped: the seats' copies start from
                    // the row as it is then.
                    row.start = row.copies[0];
                    row.first = done;
                    auto deadline = cut ? std::chrono::steady_clock::now() : forever;
                    outcome = search.searchRow(81, row, positions - done, 256, 256, pool, threads,
                                               deadline);
                    done += outcome.settled;
                    if (outcome.plain || !cut)
                        break;
                    EXPECT_EQ(outcome.settled, 1);
                }
                EXPECT_EQ(row.settled, expected);
                EXPECT_EQ(outcome.plain, bad >= 0);
                EXPECT_EQ(search.fallbacks() - fallbacks, bad >= 0 ? 1 : 0);
                row.start = withBad;
            }
        }
    }
}

} // namespace
