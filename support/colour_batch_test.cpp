#include "support/colour_batch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Random colours over the whole L*a*b* range and the awkward ones: neutral colours, equal and
// almost equal colours, hues on either side of 0/360 degrees, hues near 275 degrees (the
// rotation term), hues almost or exactly opposite. Each is checked in a batch with others and
// alone.
TEST(ColourBatch, DifferencesAgreeWithTheFormula) {
    std::mt19937 random(2000);
    std::uniform_real_distribution<double> lightness(0, 100);
    std::uniform_real_distribution<double> axis(-128, 128);
    std::uniform_real_distribution<double> nudge(-0.5, 0.5);
    std::vector<std::pair<LabColour, LabColour>> pairs = {
        {{50, 0, 0}, {60, 0, 0}},          {{50, 0, 0}, {50, -1, 2}},
        {{50, 10, -20}, {50, 10, -20}},    {{50, 100, 80}, {50, 100.01, 80}},
        {{50, 20, -0.01}, {50, 20, 0.01}}, {{50, 2.49, -0.001}, {50, -2.49, 0.001}},
        {{50, 30, 40}, {50, -30, -40}},    {{40, 5, -60}, {45, 8, -50}},
    };
    for (int i = 0; i < 20000; ++i) {
        LabColour first{lightness(random), axis(random), axis(random)};
        LabColour second{lightness(random), axis(random), axis(random)};
        pairs.push_back({first, second});
        // Near pairs: the differences a search compares most.
        pairs.push_back({first,
                         {first.lightness + nudge(random), first.a + 4 * nudge(random),
                          first.b + 4 * nudge(random)}});
    }
    for (std::size_t i = 0; i + 4 <= pairs.size(); i += 4) {
        LabBatch one, two;
        for (int k = 0; k < 4; ++k) {
            one.set(k, pairs[i + k].first);
            two.set(k, pairs[i + k].second);
        }
        float out[4];
        ciede2000Batch(one, two, out);
        for (int k = 0; k < 4; ++k) {
            const auto& [first, second] = pairs[i + k];
            SCOPED_TRACE(testing::Message()
                         << first.lightness << " " << first.a << " " << first.b << " / "
                         << second.lightness << " " << second.a << " " << second.b);
            // Against the formula on the colours as rounded to single precision.
            LabColour roundedFirst{one.lightness[k], one.a[k], one.b[k]};
            LabColour roundedSecond{two.lightness[k], two.a[k], two.b[k]};
            double exact = ciede2000(roundedFirst, roundedSecond);
            ASSERT_NEAR(out[k], exact, 1e-3 + 5e-5 * exact);
            ASSERT_EQ(out[k], ciede2000Single(roundedFirst, roundedSecond));
        }
    }
}

TEST(ColourBatch, LabAgreesWithTheLibraryCubeRoot) {
    // Black, the straight segment near black and its end, and the rest of the range.
    std::vector<float> values = {0, 1e-5f, 0.008856f, 0.008857f, 0.01f, 0.2f, 0.5f, 0.99f, 1};
    for (float r : values) {
        for (float g : values) {
            for (float b : values) {
                SCOPED_TRACE(testing::Message() << r << " " << g << " " << b);
                float red[4] = {r, g, b, r};
                float green[4] = {g, b, r, r};
                float blue[4] = {b, r, g, r};
                LabBatch lab;
                labFromLinearBatch(red, green, blue, lab);
                for (int k = 0; k < 4; ++k) {
                    LabColour exact = labFromLinear(red[k], green[k], blue[k]);
                    ASSERT_NEAR(lab.lightness[k], exact.lightness, 2e-4);
                    ASSERT_NEAR(lab.a[k], exact.a, 2e-4);
                    ASSERT_NEAR(lab.b[k], exact.b, 2e-4);
                }
            }
        }
    }
}
