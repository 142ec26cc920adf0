// The slider's mapping between values and thumb positions, without a native trackbar.
#include "toolkit/slider.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    double minimum;
    double maximum;
    double value;
    int position;
};

TEST(SliderMapping, ValueToPositionRoundsToTheNearestStep) {
    const Case cases[] = {
        {-2, 2, 0, 8192},
        {-2, 2, -2, 0},
        {-2, 2, 2, 16384},
        {0, 4, 1.0, 4096},
        {-180, 180, 0, 8192},
        {0, 512, 256, 8192},
        // Half a step rounds up, just under half rounds down.
        {0, 16384, 10.5, 11},
        {0, 16384, 10.499, 10},
        // Out of the range (never from the program's own sliders): the ends, not garbage.
        {0, 1, 5, 16384},
        {0, 1, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " value " << c.value);
        Slider slider;
        slider.setRange(c.minimum, c.maximum);
        EXPECT_EQ(slider.positionOfValue(c.value), c.position);
    }
}

TEST(SliderMapping, PositionToValueIsExactOnEverySteps) {
    Slider slider;
    slider.setRange(-2, 2);
    EXPECT_EQ(slider.valueOfPosition(16384), 2.0);
    EXPECT_EQ(slider.valueOfPosition(8192), 0.0);
    EXPECT_EQ(slider.valueOfPosition(0), -2.0);
    EXPECT_EQ(slider.valueOfPosition(1), -2 + 4.0 / 16384);

    // Every position maps to a value that maps back to the same position.
    for (int position = 0; position <= Slider::positions; ++position)
        ASSERT_EQ(slider.positionOfValue(slider.valueOfPosition(position)), position) << position;
}

TEST(SliderMapping, SetClassResetsTheRangeAndValue) {
    Slider slider;
    slider.setRange(-2, 2);
    EXPECT_EQ(slider.minimum(), -2);
    EXPECT_EQ(slider.maximum(), 2);
    WindowClass windowClass;
    slider.setClass(&windowClass);
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 1.0);
    EXPECT_EQ(slider.value(), 0);
}

} // namespace
