#pragma once

#include "SettingsStore.h"

#include <string>

// Where the game's settings are kept, by the registry's names, which every
// store uses: the key's path under its root, and the values' names.
constexpr char kSettingsKey[] = "Software\\Pellamor\\Brixel";
constexpr char kBeginLineValue[] = "BeginLine";
constexpr char kLinesValue[] = "Lines";

// A store that keeps each setting as a number under its value's name, as
// the registry and a browser's storage both do: which name and which
// default go with which setting is said here once.
class TNamedSettingsStore : public TSettingsStore {
public:
    // The stored number, or the default when there is none to read.
    virtual int ReadSetting(const std::string& name, int defaultValue) = 0;
    // Throws when the number cannot be stored.
    virtual void WriteSetting(const std::string& name, int value) = 0;

    int ReadBeginLevel() final { return ReadSetting(kBeginLineValue, kDefaultBeginLevel); }
    int ReadLinesPerLevel() final { return ReadSetting(kLinesValue, kDefaultLinesPerLevel); }
    void WriteBeginLevel(int value) final { WriteSetting(kBeginLineValue, value); }
    void WriteLinesPerLevel(int value) final { WriteSetting(kLinesValue, value); }
};
