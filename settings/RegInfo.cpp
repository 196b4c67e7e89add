#include "RegInfo.h"

#include "Registry.h"

#ifndef _WIN32
#include "SettingsFile.h"
#endif

namespace {

constexpr char BrixelKey[] = "Software\\Pellamor\\Brixel";
constexpr char BeginLineValue[] = "BeginLine";
constexpr char LinesValue[] = "Lines";
constexpr int DefaultBeginLevel = 0;
constexpr int DefaultLinesPerLevel = 10;

// A key that holds the settings: its root, its path and the registry view
// it is opened in.
struct Place {
    HKEY root;
    const char* path;
    REGSAM view;
};

const Place Stored = {HKEY_LOCAL_MACHINE, BrixelKey, 0};
const Place ReadPlaces[] = {Stored};

TRegistry Registry(REGSAM access) {
#ifdef _WIN32
    return TRegistry(access);
#else
    return TRegistry(SettingsFileName(), access);
#endif
}

} // namespace

// Reading asks only for the right to read: an account that may read the
// settings but not change them, a player on a shared machine or one whose
// settings file is read-only, sees them rather than the defaults.
//
// The first place that holds a value of the name decides, even when that
// value is not a 32-bit integer: it then reads as the default, as a bad
// value does, and the places after it are not asked. A place whose key is
// missing or cannot be opened for reading holds nothing that can be seen,
// and the next one is asked.
int RegInfo::ReadSetting(const std::string& name, int defaultValue) {
    for (const Place& place : ReadPlaces) {
        TRegistry registry = Registry(KEY_READ | place.view);
        registry.RootKey = place.root;
        if (registry.OpenKey(place.path, false) && registry.ValueExists(name)) {
            try {
                return registry.ReadInteger(name);
            } catch (...) {
                return defaultValue;
            }
        }
    }
    return defaultValue;
}

void RegInfo::WriteSetting(const std::string& name, int value) {
    TRegistry registry = Registry(KEY_ALL_ACCESS | Stored.view);
    registry.RootKey = Stored.root;
    // A key that can be neither opened nor created leaves the accessor
    // without one, and the write then fails as any failed write does: the
    // caller must not take the setting for stored.
    registry.OpenKey(Stored.path, true);
    registry.WriteInteger(name, value);
}

int RegInfo::ReadBeginLevel() {
    return ReadSetting(BeginLineValue, DefaultBeginLevel);
}

int RegInfo::ReadLinesPerLevel() {
    return ReadSetting(LinesValue, DefaultLinesPerLevel);
}

void RegInfo::WriteBeginLevel(int value) {
    WriteSetting(BeginLineValue, value);
}

void RegInfo::WriteLinesPerLevel(int value) {
    WriteSetting(LinesValue, value);
}
