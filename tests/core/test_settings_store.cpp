/*
 * Runs the shared store cases against two ways of keeping settings: texts in memory, and, except
 * on Windows, a registry file in a temporary folder. Each backend hands out stores and also writes
 * raw data behind their back, so that reading is tested apart from the store's own writing. A
 * further case feeds the memory backend texts at the edges of what counts as a number.
 */
#include "SettingsStoreCases.h"
#include "StorageSettings.h"

#include <doctest/doctest.h>

#include <map>

#ifndef _WIN32
#include "RegInfo.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#endif

namespace {

// Handed to RunStoreCases as its way to report. It uses CHECK, not REQUIRE, so a failure is
// recorded and the remaining cases still run.
void Check(bool ok, const std::string& what) {
    CHECK_MESSAGE(ok, what);
}

// A browser's storage, as the page's is, held in memory.
class MemoryStorage final : public TKeyValueStorage {
public:
    std::map<std::string, std::string> texts;
    // While set, Set changes nothing and returns false; Get still answers from what was there.
    bool refuse = false;
    std::optional<std::string> Get(const std::string& name) override {
        const auto found = texts.find(name);
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }
    bool Set(const std::string& name, const std::string& value) override {
        if (refuse) {
            return false;
        }
        texts[name] = value;
        return true;
    }
};

class StorageBackend final : public StoreBackend {
public:
    MemoryStorage storage;
    void Clear() override {
        storage.texts.clear();
        storage.refuse = false;
    }
    std::unique_ptr<TSettingsStore> Store() override {
        return std::make_unique<TStorageSettings>(storage);
    }
    void PutNumber(const std::string& name, int value) override {
        storage.texts[TStorageSettings::StorageName(name)] = std::to_string(value);
    }
    void PutOther(const std::string& name) override {
        // Starts with digits on purpose: a reader that stops at the first non-digit would take
        // this for 12.
        storage.texts[TStorageSettings::StorageName(name)] = "12 rows";
    }
    bool HoldsAnything() override { return !storage.texts.empty(); }
    void RefuseWrites() override { storage.refuse = true; }
};

#ifndef _WIN32
// The settings file, where there is no Windows registry: a file of the
// test's own, which BRIXEL_REGISTRY_FILE names.
class FileBackend final : public StoreBackend {
public:
    FileBackend() {
        // An array, not a pointer to a literal, because mkdtemp writes the folder's name over the
        // X's.
        char folder[] = "/tmp/brixel-store-XXXXXX";
        folder_ = mkdtemp(folder);
        file_ = folder_ + "/registry.reg";
    }
    // rmdir removes only an empty folder, so the files go first. Clear sets the variable again, so
    // unsetting it comes last.
    ~FileBackend() override {
        Clear();
        std::remove((folder_ + "/in-the-way").c_str());
        rmdir(folder_.c_str());
        unsetenv("BRIXEL_REGISTRY_FILE");
    }
    void Clear() override {
        // Neither the constructor nor Store sets the variable, so Clear has to run before the
        // first Store. It also undoes RefuseWrites by pointing back at the usual file.
        setenv("BRIXEL_REGISTRY_FILE", file_.c_str(), 1);
        std::remove(file_.c_str());
        std::remove((file_ + ".lock").c_str());
    }
    std::unique_ptr<TSettingsStore> Store() override { return std::make_unique<RegInfo>(); }
    void PutNumber(const std::string& name, int value) override {
        char dword[16];
        // Eight hex digits of the two's complement: 10 gives 0000000a, -3 gives fffffffd.
        std::snprintf(dword, sizeof dword, "%08x", unsigned(value));
        Put(name, std::string("dword:") + dword);
    }
    // The quotes make it a text value, so it is no number although it holds only digits.
    void PutOther(const std::string& name) override { Put(name, "\"12\""); }
    bool HoldsAnything() override { return access(file_.c_str(), F_OK) == 0; }
    // A file where the settings' folder would have to be: nothing can be
    // made below it, whoever runs the test (root included).
    void RefuseWrites() override {
        const std::string inTheWay = folder_ + "/in-the-way";
        std::ofstream(inTheWay) << "a file\n";
        setenv("BRIXEL_REGISTRY_FILE", (inTheWay + "/registry.reg").c_str(), 1);
    }

private:
    // Adds a value line by hand, under the key the game uses.
    void Put(const std::string& name, const std::string& data) {
        // A missing file reads as empty text, which then gets the header and the key.
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        if (content.empty()) {
            content = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n";
        }
        // Appended at the end, so the value belongs to whichever key stands last in the file. A
        // name already there gets a second line, not a replacement.
        content += "\"" + name + "\"=" + data + "\r\n";
        std::ofstream(file_, std::ios::binary) << content;
    }

    std::string folder_;
    std::string file_;
};
#endif

} // namespace

TEST_CASE("the browser's store passes every store's cases") {
    StorageBackend backend;
    RunStoreCases(backend, Check);
}

TEST_CASE("the browser's store reads only whole 32-bit numbers in decimal") {
    const struct {
        const char* text;
        int read; // -1 for the default, 10
    } rows[] = {{"42", 42},  {"-3", -3},         {"0", 0},           {"2147483647", 2147483647},
                {"", -1},    {" 4", -1},         {"4 ", -1},         {"+4", -1},
                {"4.0", -1}, {"0x10", -1},       {"2147483648", -1}, {"-2147483649", -1},
                {"ten", -1}, {"99999999999", -1}};
    for (const auto& row : rows) {
        CAPTURE(row.text);
        StorageBackend backend;
        backend.storage.texts[TStorageSettings::StorageName("Lines")] = row.text;
        // A row marked -1 expects the default: "4 " must read as 10, while "-3" must read as -3.
        // The text "-1" itself could not be a row with this marker.
        CHECK(backend.Store()->ReadLinesPerLevel() == (row.read == -1 ? 10 : row.read));
    }
}

#ifndef _WIN32
TEST_CASE("the settings file passes every store's cases") {
    FileBackend backend;
    RunStoreCases(backend, Check);
}
#endif
