// Cost of the settings store on hive files at the size cap: one read as the
// game makes it (time, and peak memory above the process's own), the text
// model alone per MiB, and how long a write holds the hive's lock, for the
// largest file and for the usual few hundred bytes.
//   bench_registry [repetitions]

#include "HiveFile.h"
#include "RegInfo.h"
#include "RegistryText.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string Header = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
                           "\"BeginLine\"=dword:00000003\r\n\"Lines\"=dword:0000000c\r\n";
constexpr std::size_t Cap = HiveFile::MaxBytes;

// The file's body repeated up to the cap, after the key and its two values.
std::string Fill(const std::string& unit) {
    std::string bytes = Header;
    while (bytes.size() + unit.size() <= Cap) {
        bytes += unit;
    }
    return bytes;
}

struct Shape {
    const char* name;
    std::string bytes;
};

std::vector<Shape> Shapes() {
    std::string oneLine = Header + std::string(Cap - Header.size() - 2, 'x') + "\r\n";
    return {
        {"usual hive", Header},
        {"blank lines", Fill("\n")},
        {"one line", oneLine},
        {"other values in the key", Fill("\"A\"=-\n")},
        {"malformed lines of the value", Fill("\"Lines\"=x\n")},
        {"sections of the key", Fill("[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\n")},
        {"section brackets", Fill("\n[")},
    };
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The slowest of several runs: what a player would wait for at worst.
double Slowest(int repetitions, const std::function<void()>& run) {
    Clock::duration worst{};
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        run();
        worst = std::max(worst, Clock::now() - start);
    }
    return Milliseconds(worst);
}

// A field of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0) {
            kib = std::atol(line + length);
        }
    }
    std::fclose(status);
    return kib;
}

// How far one read lifts the process's peak memory above what it held
// before: the peak is reset first (Linux's clear_refs).
long ReadPeakGrowthKiB() {
    std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
    if (reset == nullptr || std::fputs("5", reset) < 0 || std::fclose(reset) != 0) {
        return -1;
    }
    const long before = StatusKiB("VmRSS:");
    volatile int lines = RegInfo().ReadLinesPerLevel();
    (void)lines;
    return StatusKiB("VmHWM:") - before;
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A fixed threshold keeps every large block mapped on its own, so that a
    // read's memory shows in the peak however many reads came before.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    const QString hive = dir.filePath("registry.reg");
    qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(hive));

    std::printf("%-30s %9s %9s %10s %10s %9s\n", "hive (slowest of runs)", "MiB", "read ms",
                "read MiB+", "model ms", "write ms");
    for (const Shape& shape : Shapes()) {
        QFile file(hive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(shape.bytes.data(), static_cast<qint64>(shape.bytes.size())) !=
                static_cast<qint64>(shape.bytes.size())) {
            return 1;
        }
        file.close();
        const double mib = static_cast<double>(shape.bytes.size()) / (1024 * 1024);

        int lines = 0;
        const double read = Slowest(repetitions, [&] { lines = RegInfo().ReadLinesPerLevel(); });
        const long growth = ReadPeakGrowthKiB();
        const double model = Slowest(repetitions, [&] {
            const auto text =
                RegistryText::Parse(shape.bytes, "HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel");
            lines = text && text->Find("Lines") ? 12 : 0;
        });
        // Writes the value it already holds, so every run writes the same file.
        const double write = Slowest(repetitions, [] { RegInfo().WriteLinesPerLevel(12); });
        if (lines != 12) {
            std::fprintf(stderr, "%s: read %d, not 12\n", shape.name, lines);
            return 1;
        }
        std::printf("%-30s %9.2f %9.2f %10.1f %10.2f %9.2f\n", shape.name, mib, read,
                    static_cast<double>(growth) / 1024, model, write);
    }
    return 0;
}
