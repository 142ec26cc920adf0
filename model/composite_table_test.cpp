/*
 * Pins the levels of CompositeTable for both cards against fixed numbers and against each other.
 * Every test builds the table before reading it, and builds again after changing newCGA, because
 * the stored levels do not follow the flag by themselves. Steady colours, the burst and the
 * overall extremes are exact values; the intensity test compares differences within one table
 * instead, which is why it allows two neighbouring integers.
 */
#include "model/composite_table.h"

#include <gtest/gtest.h>

namespace {

// Levels for phases 0 to 3 when a colour follows itself, so no line is switching.
struct SteadyColour {
    int colour;
    int oldCard[4];
    int newCard[4];
};

const SteadyColour steadyColours[] = {
    {0, {60, 25, 58, 22}, {24, 10, 23, 8}},      {1, {92, 146, 145, 23}, {48, 70, 70, 21}},
    {6, {138, 27, 85, 148}, {109, 64, 88, 113}}, {7, {179, 150, 181, 154}, {137, 126, 138, 127}},
    {8, {107, 72, 105, 69}, {78, 63, 77, 62}},   {15, {226, 197, 228, 201}, {191, 180, 192, 181}},
};

TEST(CompositeTable, SteadyColourLevelsOfBothCards) {
    // One object serves both cards, so a level left over from the early card would show up in the
    // second round.
    CompositeTable table;
    for (bool newCGA : {false, true}) {
        table.newCGA = newCGA;
        table.build();
        for (const SteadyColour& row : steadyColours) {
            SCOPED_TRACE(testing::Message() << "colour " << row.colour << " new card " << newCGA);
            const int* expected = newCGA ? row.newCard : row.oldCard;
            for (int phase = 0; phase < 4; ++phase)
                EXPECT_EQ(table.level(row.colour, row.colour, phase), expected[phase]);
        }
    }
}

// Entry 408 is (6 << 6) | (6 << 2) = 384 + 24, with the phase in the two lowest bits; 411 is
// therefore phase 3. The same four numbers stand in the row for colour 6 above.
TEST(CompositeTable, BurstIsColourSixAfterColourSix) {
    CompositeTable table;
    table.build();
    unsigned char burst[4];
    table.burst(burst);
    EXPECT_EQ(std::vector<int>(burst, burst + 4), (std::vector<int>{138, 27, 85, 148}));
    EXPECT_EQ(table.levels[408], 138);
    EXPECT_EQ(table.levels[411], 148);
    table.newCGA = true;
    table.build();
    table.burst(burst);
    EXPECT_EQ(std::vector<int>(burst, burst + 4), (std::vector<int>{109, 64, 88, 113}));
}

TEST(CompositeTable, TogglingTheCardTwiceGivesTheFirstTableBack) {
    CompositeTable table;
    table.build();
    // The levels are an array inside the object, so this copy is a full snapshot that later builds
    // leave alone.
    CompositeTable first = table;
    table.newCGA = true;
    table.build();
    EXPECT_NE(std::vector<int>(table.levels, table.levels + 1024),
              std::vector<int>(first.levels, first.levels + 1024));
    table.newCGA = false;
    table.build();
    EXPECT_EQ(std::vector<int>(table.levels, table.levels + 1024),
              std::vector<int>(first.levels, first.levels + 1024));
}

// On the early card intensity only adds its line's response: R[3] x 256 =
// 47.06 when on in both samples, R[1] x 256 = 12.27 when it has just gone
// off, R[2] x 256 = 38.68 when it has just come on (one more or less through
// truncation).
TEST(CompositeTable, IntensityAddsOnlyItsLineResponseOnTheEarlyCard) {
    // newCGA keeps its default, false, which selects the early card. Only there is the response
    // simply added; on the later card it is scaled with the rest.
    CompositeTable table;
    table.build();
    for (int previous = 0; previous < 8; ++previous) {
        for (int current = 0; current < 8; ++current) {
            for (int phase = 0; phase < 4; ++phase) {
                SCOPED_TRACE(testing::Message()
                             << previous << " -> " << current << " phase " << phase);
                // Adding 8 sets the intensity bit and leaves red, green and blue, and so the
                // measured level, unchanged. Both levels are truncated before the subtraction: a
                // base of 60.77 kept as 60 becomes 107.83 kept as 107, a difference of 47, while a
                // base fraction of 0.95 would carry and give 48.
                int base = table.level(previous, current, phase);
                int both = table.level(previous + 8, current + 8, phase) - base;
                int off = table.level(previous + 8, current, phase) - base;
                int on = table.level(previous, current + 8, phase) - base;
                EXPECT_TRUE(both == 47 || both == 48) << both;
                EXPECT_TRUE(off == 12 || off == 13) << off;
                EXPECT_TRUE(on == 38 || on == 39) << on;
            }
        }
    }
}

TEST(CompositeTable, LevelsStayInsideTheMeasuredRanges) {
    CompositeTable table;
    for (bool newCGA : {false, true}) {
        table.newCGA = newCGA;
        table.build();
        int low = 255;
        int high = 0;
        for (int level : table.levels) {
            low = std::min(low, level);
            high = std::max(high, level);
        }
        // The early card's limits follow from the formula: a measured 0 without intensity gives
        // 0.070565 x 256 = 18.06, and a measured 255 with steady intensity gives 18.06 + 167.53 +
        // 47.06 = 232.65.
        EXPECT_EQ(low, newCGA ? 8 : 18);
        EXPECT_EQ(high, newCGA ? 192 : 232);
    }
}

// Previous colour, colour and phase fill separate bit fields: 15, 15, 3 gives 960 + 60 + 3 = 1023,
// the last entry, and 1, 0, 2 gives 64 + 2 = 66.
TEST(CompositeTable, IndexMasksColoursIntoTheirFields) {
    EXPECT_EQ(CompositeTable::index(6, 6, 0), 408);
    EXPECT_EQ(CompositeTable::index(15, 15, 3), 1023);
    EXPECT_EQ(CompositeTable::index(1, 0, 2), 66);
}

} // namespace
