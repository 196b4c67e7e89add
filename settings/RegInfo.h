#pragma once

#include <string>

// The game's two settings in the registry, under HKEY_LOCAL_MACHINE. Holds
// nothing: every call opens the key, makes its one access and closes it, so a
// value changed by other means counts from the next call on. Values are
// returned as stored, without clamping.
class RegInfo {
public:
    // The default when the key cannot be opened with all access or the value
    // is missing or not a 32-bit integer; never creates the key.
    int ReadSetting(const std::string& name, int defaultValue);
    // Creates the key when missing. Throws ERegistryException "Failed to set
    // data for '<name>'" when the key can be neither opened nor created with
    // all access, or the value cannot be stored.
    void WriteSetting(const std::string& name, int value);

    int ReadBeginLevel();
    int ReadLinesPerLevel();
    void WriteBeginLevel(int value);
    void WriteLinesPerLevel(int value);
};
