#pragma once

#include "RegInfo.h"
#include "SettingsSource.h"

// The game's settings port over the registry store. Each read makes its own
// short-lived RegInfo, as the store expects of its callers, so whatever the
// Options dialog stored last is what the next new game reads.
class TStoredSettings final : public TSettingsSource {
public:
    int ReadBeginLevel() override { return RegInfo().ReadBeginLevel(); }
    int ReadLinesPerLevel() override { return RegInfo().ReadLinesPerLevel(); }
};
