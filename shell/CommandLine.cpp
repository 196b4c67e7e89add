/*
 * Walks the arguments from left to right and answers at the first exact match, so "-h -v" gives
 * the usage; it prints nothing itself.
 */
#include "CommandLine.h"

#include "BrixelVersion.h"

#include <cstring>

std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv) {
    // Index 0 is by convention the program's name, so an argc of 0 or 1 skips the loop.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            return CommandLineAnswer{"Brixel " BRIXEL_VERSION "\n", 0};
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return CommandLineAnswer{
                "Usage: brixel [--help] [--version] [Qt options]\n"
                "\n"
                "Brixel, a falling-block puzzle game.\n"
                "\n"
                "  -h, --help     show this help and exit\n"
                "  -v, --version  show the version and exit\n"
                "\n"
                "Settings are kept in $BRIXEL_REGISTRY_FILE when set, else in\n"
                "$XDG_CONFIG_HOME/Pellamor/Brixel/registry.reg (~/.config when unset).\n",
                0};
        }
    }
    // Unmatched arguments, such as "--Version" with its capital, end here too without an error.
    return std::nullopt;
}
