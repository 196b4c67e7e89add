#pragma once

#include <optional>
#include <string>

// A store of texts by name, kept between runs, as a browser's local storage
// is: where a host without files keeps what it keeps.
class TKeyValueStorage {
public:
    virtual ~TKeyValueStorage() = default;
    // The text stored under the name; nothing when there is none, or when
    // the storage cannot be read at all.
    virtual std::optional<std::string> Get(const std::string& name) = 0;
    // False when it cannot be stored: no storage at all (a browser's private
    // mode, storage turned off), or no room left in it.
    virtual bool Set(const std::string& name, const std::string& value) = 0;
};
