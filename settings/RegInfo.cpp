#include "RegInfo.h"

#include "Registry.h"

#include <exception>

namespace {

constexpr char BrixelKey[] = "Software\\Pellamor\\Brixel";
constexpr char BeginLineValue[] = "BeginLine";
constexpr char LinesValue[] = "Lines";
constexpr int DefaultBeginLevel = 0;
constexpr int DefaultLinesPerLevel = 10;

} // namespace

int RegInfo::ReadSetting(const std::string& name, int defaultValue) {
    int result = defaultValue;
    // Reading asks for all access too, so an account that may only read the
    // key gets the defaults.
    TRegistry registry(KEY_ALL_ACCESS);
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
    TRegistry registry(KEY_ALL_ACCESS);
    registry.RootKey = HKEY_LOCAL_MACHINE;
    if (registry.OpenKey(BrixelKey, true)) {
        registry.WriteInteger(name, value);
    }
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
