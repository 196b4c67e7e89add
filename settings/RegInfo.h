#pragma once

#include "SettingsNames.h"

#include <string>

// The game's two settings in the registry. Holds nothing: every call opens
// the key (on Windows, a read the keys it asks in turn), makes its access and
// closes it again, so a value changed by other means counts from the next
// call on. Values are returned as stored, without
// clamping.
//
// Where the settings live: on Windows, written under HKEY_CURRENT_USER and
// read from there, then from where the original program's writes went
// (Windows' virtual store, then HKEY_LOCAL_MACHINE), value by value;
// elsewhere, in the hive file that SettingsFile.h names, under
// HKEY_LOCAL_MACHINE.
//
// The game's settings store on the desktops: what it reads through the
// store interface is what the Options dialog stored through it last.
class RegInfo final : public TNamedSettingsStore {
public:
    // Asks only for the right to read. The default when no place holds the
    // value, or the first that does holds another type or size; never creates
    // the key.
    int ReadSetting(const std::string& name, int defaultValue) override;
    // Creates the key when missing. Throws ERegistryException "Failed to set
    // data for '<name>'" when the key can be neither opened nor created with
    // all access, or the value cannot be stored.
    void WriteSetting(const std::string& name, int value) override;
};
