#pragma once

#include "SettingsStore.h"

// Settings for a bench: a game at a level that never rises, unless told
// otherwise. What is written is kept, as a store would.
struct FixedSettings final : TSettingsStore {
    int level = 0;
    int linesPerLevel = 0;
    int ReadBeginLevel() override { return level; }
    int ReadLinesPerLevel() override { return linesPerLevel; }
    void WriteBeginLevel(int value) override { level = value; }
    void WriteLinesPerLevel(int value) override { linesPerLevel = value; }
};
