/*
 * Translates between integer settings and the texts of a key-value storage, prefixing each name
 * with the settings key on both reading and writing.
 */
#include "StorageSettings.h"

#include "Exceptions.h"
#include "SettingsNames.h"

#include <charconv>

std::string TStorageSettings::StorageName(const std::string& value) {
    // The registry's key path with its value name, as one name.
    return std::string(kSettingsKey) + '\\' + value;
}

std::optional<int> TStorageSettings::Parse(const std::string& text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // The whole text must be consumed: "12" gives 12, while "12x" stops early, " 5" and "+5" don't
    // parse, and 2147483648 is out of range.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

int TStorageSettings::ReadSetting(const std::string& name, int defaultValue) {
    const std::optional<std::string> text = storage_.Get(StorageName(name));
    if (!text) {
        return defaultValue;
    }
    return Parse(*text).value_or(defaultValue);
}

void TStorageSettings::WriteSetting(const std::string& name, int value) {
    if (!storage_.Set(StorageName(name), std::to_string(value))) {
        throw Exception("Failed to set data for '" + name + "'");
    }
}
