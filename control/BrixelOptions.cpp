/*
 * Turns stored settings and the player's choices into spinner positions within range, and writes
 * both back on OK.
 */
#include "BrixelOptions.h"

#include <algorithm>
#include <cstdint>

int BrixelOptions::Position(int stored, Range range) {
    // Narrowing can flip the sign: 40000 becomes -25536 and shows as the lower bound.
    return std::clamp<int>(static_cast<std::int16_t>(stored), range.Min, range.Max);
}

int BrixelOptions::Nearest(long long chosen, Range range) {
    // Clamped while still 64 bits wide, so a huge choice cannot wrap into the range.
    return static_cast<int>(std::clamp<long long>(chosen, range.Min, range.Max));
}

BrixelOptions::BrixelOptions(TSettingsStore& store)
    : store_(store), beginLevel_(Position(store.ReadBeginLevel(), kBeginLevel)),
      linesPerLevel_(Position(store.ReadLinesPerLevel(), kLinesPerLevel)) {}

void BrixelOptions::OK() {
    store_.WriteBeginLevel(beginLevel_);
    store_.WriteLinesPerLevel(linesPerLevel_);
}
