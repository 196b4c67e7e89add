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

// The accessor asks for all access, for reading too, so an account that may
// only read the key gets the defaults.
TRegistry Registry() {
#ifdef _WIN32
    return TRegistry();
#else
    return TRegistry(SettingsFileName());
#endif
}

} // namespace

int RegInfo::ReadSetting(const std::string& name, int defaultValue) {
    int result = defaultValue;
    TRegistry registry = Registry();
    registry.RootKey = HKEY_LOCAL_MACHINE;
    if (registry.OpenKey(BrixelKey, false)) {
        try {
            result = registry.ReadInteger(name);
        } catch (...) {
            result = defaultValue;
        }
    }
    return result;
}

void RegInfo::WriteSetting(const std::string& name, int value) {
    TRegistry registry = Registry();
    registry.RootKey = HKEY_LOCAL_MACHINE;
    // A key that can be neither opened nor created leaves the accessor
    // without one, and the write then fails as any failed write does: the
    // caller must not take the setting for stored.
    registry.OpenKey(BrixelKey, true);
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
