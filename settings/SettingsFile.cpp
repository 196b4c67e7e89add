/*
 * Works out the path of the settings file from environment variables alone; it neither opens nor
 * creates anything.
 */
#include "SettingsFile.h"

#include <cstdlib>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& path) {
    return path.starts_with('/');
}

} // namespace

std::string SettingsFileName() {
    const std::string named = Variable("BRIXEL_REGISTRY_FILE");
    if (!named.empty()) {
        return named;
    }
    std::string config = Variable("XDG_CONFIG_HOME");
    // An unset variable arrives here as an empty string, which isn't absolute either, so unset,
    // empty and relative values all fall through to HOME.
    if (!IsAbsolute(config)) {
        const std::string home = Variable("HOME");
        if (!IsAbsolute(home)) {
            return {};
        }
        config = home + "/.config";
    }
    return config + "/Pellamor/Brixel/registry.reg";
}
