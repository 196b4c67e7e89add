#pragma once

#include "Exceptions.h"
#include "SettingsStore.h"

#include <functional>
#include <memory>
#include <string>

// What keeps the settings behind a store (a settings file, the Windows
// registry, a browser's storage), as the cases below reach it by hand: as
// another program, or a player with an editor, would.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    // Nothing stored, and writes allowed.
    virtual void Clear() = 0;
    // The store the game and the Options dialog use.
    virtual std::unique_ptr<TSettingsStore> Store() = 0;
    // A value as the store itself would keep it ("BeginLine", "Lines").
    virtual void PutNumber(const std::string& name, int value) = 0;
    // A value of another kind than the store keeps: text where it keeps
    // numbers, or text that is no number where it keeps numbers as text.
    virtual void PutOther(const std::string& name) = 0;
    // Whether anything is kept at all (a key, a file, a name).
    virtual bool HoldsAnything() = 0;
    // From now on nothing can be stored (no right to, no room).
    virtual void RefuseWrites() = 0;
};

// The cases every store passes, whatever keeps its values. `check` reports
// each: whether it held, and what was checked.
inline void RunStoreCases(StoreBackend& backend,
                          const std::function<void(bool, const std::string&)>& check) {
    const auto equal = [&](int got, int expected, const std::string& what) {
        check(got == expected,
              what + ": got " + std::to_string(got) + ", expected " + std::to_string(expected));
    };
    const auto error = [](const std::function<void()>& write) -> std::string {
        try {
            write();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "(nothing thrown)";
    };

    backend.Clear();
    equal(backend.Store()->ReadBeginLevel(), 0, "nothing stored: the begin level's default");
    equal(backend.Store()->ReadLinesPerLevel(), 10, "nothing stored: the lines' default");
    check(!backend.HoldsAnything(), "reading creates nothing");

    backend.Clear();
    backend.Store()->WriteBeginLevel(19);
    backend.Store()->WriteLinesPerLevel(100);
    check(backend.HoldsAnything(), "a write creates what holds the values");
    equal(backend.Store()->ReadBeginLevel(), 19, "written and read back: the begin level");
    equal(backend.Store()->ReadLinesPerLevel(), 100, "written and read back: the lines");
    backend.Store()->WriteLinesPerLevel(7);
    equal(backend.Store()->ReadBeginLevel(), 19, "writing the lines leaves the begin level");
    equal(backend.Store()->ReadLinesPerLevel(), 7, "the lines written again");

    backend.Clear();
    backend.PutNumber("BeginLine", 25);
    backend.PutNumber("Lines", 0);
    equal(backend.Store()->ReadBeginLevel(), 25, "a begin level put by hand, unclamped");
    equal(backend.Store()->ReadLinesPerLevel(), 0, "lines put by hand, unclamped");

    backend.Clear();
    backend.PutNumber("BeginLine", 3);
    backend.PutOther("Lines");
    equal(backend.Store()->ReadLinesPerLevel(), 10, "lines of another kind: the default");
    equal(backend.Store()->ReadBeginLevel(), 3, "and the begin level beside them is read");

    backend.Clear();
    backend.RefuseWrites();
    check(error([&] { backend.Store()->WriteBeginLevel(5); }) ==
              "Failed to set data for 'BeginLine'",
          "a write that cannot be stored says so");
    check(error([&] { backend.Store()->WriteLinesPerLevel(5); }) ==
              "Failed to set data for 'Lines'",
          "for either value");
    equal(backend.Store()->ReadBeginLevel(), 0, "and nothing was stored");
    backend.Clear();
}
