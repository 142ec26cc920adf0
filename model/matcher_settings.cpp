/*
 * Checks the fields of a settings value one after another, in the order the struct declares them,
 * and throws at the first one out of range. A value with several bad fields is therefore reported
 * by the earliest of them.
 */
#include "model/matcher_settings.h"

#include "support/exception.h"

namespace {

// Both ends are allowed: palette 3 passes 0 to 3, while 4 throws "Matcher setting palette is 4,
// outside 0 to 3".
void checkRange(const char* field, int value, int lowest, int highest) {
    if (value < lowest || value > highest) {
        throw Exception(String("Matcher setting ") + field + " is " + Decimal(value) +
                        ", outside " + Decimal(lowest) + " to " + Decimal(highest));
    }
}

} // namespace

void MatcherSettings::validate() const {
    // An enum can hold a number without an enumerator after a cast, so its first and last
    // enumerators serve as bounds; one appended after the last is refused until the bound here
    // follows.
    checkRange("mode", static_cast<int>(mode), static_cast<int>(Mode::text40),
               static_cast<int>(Mode::automatic));
    checkRange("palette", palette, 0, 3);
    checkRange("background", background, 0, autoBackground);
    checkRange("characterHeight", characterHeight, doubledHeight, tallestCharacter);
    checkRange("horizontalDiffusion", horizontalDiffusion, 0, largestShare);
    checkRange("verticalDiffusion", verticalDiffusion, 0, largestShare);
    checkRange("match", static_cast<int>(match), static_cast<int>(Match::automatic),
               static_cast<int>(Match::off));
    checkRange("search", static_cast<int>(search), static_cast<int>(Search::greedy),
               static_cast<int>(Search::refine));
    checkRange("lookaheadPositions", lookaheadPositions, 1, 4);
    checkRange("refinePasses", refinePasses, 1, 100);
    checkRange("refineObjective", static_cast<int>(refineObjective),
               static_cast<int>(Objective::signal), static_cast<int>(Objective::pixel));
}
