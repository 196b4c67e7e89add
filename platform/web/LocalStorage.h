#pragma once

#include "KeyValueStorage.h"

// The browser's local storage of the page's site. Every call asks the
// browser anew: storage that is turned off, or that a private window
// refuses, reads as empty and refuses every write, without an error.
class TLocalStorage final : public TKeyValueStorage {
public:
    std::optional<std::string> Get(const std::string& name) override;
    bool Set(const std::string& name, const std::string& value) override;
    // Whether the browser lets this page keep anything at all: a write and
    // a removal of a name of its own.
    static bool Available();
};
