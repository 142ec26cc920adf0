#include "support/colour_difference.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

// Pairs from the published CIEDE2000 test data set (Sharma, Wu and Dalal, 2005), chosen for
// the traps of the formula: the hue wrapping at 0/360 degrees in the mean hue and in the hue
// difference, the a* stretch of near-neutral colours, and the blue region's rotation term.
TEST(CIEDE2000, PublishedPairs) {
    struct Case {
        LabColour first, second;
        double difference;
    } cases[] = {
        {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
        {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
        {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
        {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
        {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
        {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
        {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
        {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
        {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
        {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
        {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
        {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
        {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++row);
        EXPECT_NEAR(ciede2000(c.first, c.second), c.difference, 0.00005);
        EXPECT_NEAR(ciede2000(c.second, c.first), c.difference, 0.00005);
    }
    EXPECT_EQ(ciede2000({40, 10, -20}, {40, 10, -20}), 0);
}

TEST(CIEDE2000, LabOfSRGB) {
    struct Case {
        int red, green, blue;
        LabColour lab;
    } cases[] = {
        {0, 0, 0, {0, 0, 0}},
        {255, 255, 255, {100, 0, 0}},
        {255, 0, 0, {53.2408, 80.0925, 67.2032}},
        {0, 255, 0, {87.7347, -86.1827, 83.1793}},
        {0, 0, 255, {32.2970, 79.1875, -107.8602}},
        // A grey stays on the neutral axis; 119 is about mid-lightness.
        {119, 119, 119, {50.0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
        LabColour lab = labFromSRGB(c.red, c.green, c.blue);
        EXPECT_NEAR(lab.lightness, c.lab.lightness, c.lab.lightness == 50.0 ? 0.5 : 0.01);
        EXPECT_NEAR(lab.a, c.lab.a, 0.01);
        EXPECT_NEAR(lab.b, c.lab.b, 0.01);
    }
}

} // namespace

TEST(CIEDE2000, QuickFormAgreesWithTheFormula) {
    // Random colours over the whole L*a*b* range, and the awkward ones: neutral colours, equal
    // colours, hues on either side of 0/360 degrees and hues almost or exactly opposite.
    std::mt19937 random(2000);
    std::uniform_real_distribution<double> lightness(0, 100);
    std::uniform_real_distribution<double> axis(-128, 128);
    std::vector<std::pair<LabColour, LabColour>> pairs = {
        {{50, 0, 0}, {60, 0, 0}},
        {{50, 0, 0}, {50, -1, 2}},
        {{50, 10, -20}, {50, 10, -20}},
        {{50, 20, -0.01}, {50, 20, 0.01}},
        {{50, 2.49, -0.001}, {50, -2.49, 0.001}},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0011}},
        {{50, 30, 40}, {50, -30, -40}},
    };
    for (int i = 0; i < 20000; ++i) {
        pairs.push_back({{lightness(random), axis(random), axis(random)},
                         {lightness(random), axis(random), axis(random)}});
    }
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(testing::Message()
                     << first.lightness << " " << first.a << " " << first.b << " / "
                     << second.lightness << " " << second.a << " " << second.b);
        ASSERT_NEAR(ciede2000Quick(first, second), ciede2000(first, second), 1e-9);
    }
}
