#pragma once

#include "SettingsStore.h"

// The Options dialog's model, for every front end: the two spinners'
// ranges, the positions they show for the stored values, and what OK and
// Cancel store. A front end builds its controls from the ranges, shows the
// positions, passes back what the player chose and calls OK; Cancel, Esc
// and the close box store nothing, so they call nothing here.
class BrixelOptions {
public:
    struct Range {
        int Min;
        int Max;
    };
    static constexpr Range kBeginLevel{0, 19};
    static constexpr Range kLinesPerLevel{1, 100};

    // The position a spinner shows for a stored value: the original
    // spinner's position is 16 bits, so the value is narrowed first (65541
    // shows as 5, not as the upper bound), then kept within the range.
    static int Position(int stored, Range range);
    // A value the player chose: out of range, the nearest bound.
    static int Nearest(long long chosen, Range range);

    // Reads both settings from the store.
    explicit BrixelOptions(TSettingsStore& store);

    int BeginLevel() const { return beginLevel_; }
    int LinesPerLevel() const { return linesPerLevel_; }
    void SetBeginLevel(long long chosen) { beginLevel_ = Nearest(chosen, kBeginLevel); }
    void SetLinesPerLevel(long long chosen) { linesPerLevel_ = Nearest(chosen, kLinesPerLevel); }

    // Stores both, changed or not: the begin level first. An error from
    // the store propagates, and a first write that fails leaves the second
    // unattempted.
    void OK();

private:
    TSettingsStore& store_;
    int beginLevel_;
    int linesPerLevel_;
};
