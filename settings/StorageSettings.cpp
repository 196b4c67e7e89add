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
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

int TStorageSettings::Read(const std::string& value, int defaultValue) {
    const std::optional<std::string> text = storage_.Get(StorageName(value));
    if (!text) {
        return defaultValue;
    }
    return Parse(*text).value_or(defaultValue);
}

void TStorageSettings::Write(const std::string& value, int number) {
    if (!storage_.Set(StorageName(value), std::to_string(number))) {
        throw Exception("Failed to set data for '" + value + "'");
    }
}

int TStorageSettings::ReadBeginLevel() {
    return Read(kBeginLineValue, kDefaultBeginLevel);
}

int TStorageSettings::ReadLinesPerLevel() {
    return Read(kLinesValue, kDefaultLinesPerLevel);
}

void TStorageSettings::WriteBeginLevel(int value) {
    Write(kBeginLineValue, value);
}

void TStorageSettings::WriteLinesPerLevel(int value) {
    Write(kLinesValue, value);
}
