#include "LocalStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace {

// The storage's text under the name, as UTF-8 that the caller frees; null
// for none. Reaching window.localStorage itself throws where storage is
// turned off.
//
// JavaScript, which clang-format would break ("===" becomes "== =").
// clang-format off
EM_JS(char*, brixel_storage_get, (const char* name), {
    try {
        const value = window.localStorage.getItem(UTF8ToString(name));
        if (value === null) {
            return 0;
        }
        const size = lengthBytesUTF8(value) + 1;
        const text = _malloc(size);
        stringToUTF8(value, text, size);
        return text;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, brixel_storage_set, (const char* name, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0; // turned off, refused, or full
    }
});

EM_JS(int, brixel_storage_available, (), {
    try {
        const probe = "brixel.storage-probe";
        window.localStorage.setItem(probe, "1");
        window.localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

} // namespace

std::optional<std::string> TLocalStorage::Get(const std::string& name) {
    std::unique_ptr<char, decltype(&std::free)> text(brixel_storage_get(name.c_str()), std::free);
    if (!text) {
        return std::nullopt;
    }
    return std::string(text.get());
}

bool TLocalStorage::Set(const std::string& name, const std::string& value) {
    return brixel_storage_set(name.c_str(), value.c_str()) != 0;
}

bool TLocalStorage::Available() {
    return brixel_storage_available() != 0;
}
