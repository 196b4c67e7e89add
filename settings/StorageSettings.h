#pragma once

#include "KeyValueStorage.h"
#include "SettingsNames.h"

#include <string>

// The game's settings store where there is no registry (a web page): the
// two values as decimal texts in a key-value storage, under names of their
// own so that other pages of the same site keep theirs. Holds nothing
// itself: every read and write goes to the storage, as the registry's store
// does.
//
// As in the registry, a value comes back as it was stored, unclamped; a
// text that is not a 32-bit integer in decimal (another program's, or one
// changed by hand) reads as the default, as a value of another type does
// there. A write that cannot be stored throws Exception "Failed to set data
// for '<name>'".
class TStorageSettings final : public TNamedSettingsStore {
public:
    explicit TStorageSettings(TKeyValueStorage& storage) : storage_(storage) {}

    // The storage's name of a setting ("BeginLine", "Lines").
    static std::string StorageName(const std::string& value);
    // The text as a 32-bit integer, when it is exactly one in decimal.
    static std::optional<int> Parse(const std::string& text);

    int ReadSetting(const std::string& name, int defaultValue) override;
    void WriteSetting(const std::string& name, int value) override;

private:
    TKeyValueStorage& storage_;
};
