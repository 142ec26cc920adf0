#include "app/batch/progress_bar.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ProgressBar, Line) {
    EXPECT_EQ(ProgressBar::line(0, 200, 0, 10),
              "[..........]   0/200 rows  0:00 elapsed  -:-- left");
    EXPECT_EQ(ProgressBar::line(50, 200, 3.7, 10),
              "[##........]  50/200 rows  0:03 elapsed  0:11 left");
    EXPECT_EQ(ProgressBar::line(200, 200, 75, 10),
              "[##########] 200/200 rows  1:15 elapsed  0:00 left");
    // Nothing to do is done at once.
    EXPECT_EQ(ProgressBar::line(0, 0, 0, 4), "[####] 0/0 rows  0:00 elapsed  0:00 left");
    // Counts out of range are held to the bar.
    EXPECT_EQ(ProgressBar::line(300, 200, 1, 4), "[####] 200/200 rows  0:01 elapsed  0:00 left");
}

TEST(ProgressBar, Duration) {
    EXPECT_EQ(ProgressBar::duration(0), "0:00");
    EXPECT_EQ(ProgressBar::duration(59.9), "0:59");
    EXPECT_EQ(ProgressBar::duration(600), "10:00");
    EXPECT_EQ(ProgressBar::duration(3661), "1:01:01");
    EXPECT_EQ(ProgressBar::duration(-5), "0:00");
    EXPECT_EQ(ProgressBar::duration(std::numeric_limits<double>::infinity()), "0:00");
    // Beyond the range of an integer count of seconds the text stops at its bound.
    EXPECT_EQ(ProgressBar::duration(1e300), "277777777:46:40");
    EXPECT_EQ(ProgressBar::duration(std::numeric_limits<double>::max()), "277777777:46:40");
}

TEST(ProgressBar, DrawsOnlyWhenEnabled) {
    char buffer[512] = {};
    std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(stream, nullptr);
    ProgressBar silent(stream, false);
    silent.show(1, 2, 0);
    silent.finish();
    ProgressBar bar(stream, true);
    bar.show(0, 2, 0);
    bar.show(1, 2, 0.01); // too soon after the last: skipped
    bar.show(2, 2, 0.02); // the end is always drawn
    bar.finish();
    std::fclose(stream);
    std::string text = buffer;
    EXPECT_EQ(text.find("1/2"), std::string::npos);
    EXPECT_EQ(text.rfind("\r[", 0), 0u);
    EXPECT_NE(text.find("\r" + ProgressBar::line(2, 2, 0.02) + "\033[K\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST(ProgressBar, PicturesAndStepsAsideForAMessage) {
    EXPECT_EQ(ProgressBar::line(3, 12, 6, 4, "pictures"),
              "[#...]  3/12 pictures  0:06 elapsed  0:18 left");
    char buffer[512] = {};
    std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(stream, nullptr);
    ProgressBar bar(stream, true, "pictures");
    bar.show(1, 4, 0);
    bar.clear();
    std::fputs("message\n", stream);
    bar.show(1, 4, 0.01); // drawn again at once: the line was taken away
    bar.finish();
    std::fclose(stream);
    std::string first = "\r" + ProgressBar::line(1, 4, 0, 30, "pictures") + "\033[K";
    std::string again = "\r" + ProgressBar::line(1, 4, 0.01, 30, "pictures") + "\033[K";
    EXPECT_EQ(std::string(buffer), first + "\r\033[Kmessage\n" + again + "\n");
}

} // namespace
