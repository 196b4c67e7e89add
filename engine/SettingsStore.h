#pragma once

// The game's two stored settings: what a new game starts from and what the
// Options dialog shows and stores. One interface for every store behind it
// (the settings file on Linux, the Windows registry, a browser's storage),
// so that neither the game nor a dialog ever touches a store itself.
//
// A read never fails: a value that is missing or cannot be read is the
// default (begin level 0, 10 rows per level), and stored values come back
// as they were stored, unclamped. A write that cannot be stored throws, so
// that its caller never takes it for stored.
class TSettingsStore {
public:
    static constexpr int kDefaultBeginLevel = 0;
    static constexpr int kDefaultLinesPerLevel = 10;

    virtual ~TSettingsStore() = default;
    virtual int ReadBeginLevel() = 0;
    virtual int ReadLinesPerLevel() = 0;
    virtual void WriteBeginLevel(int value) = 0;
    virtual void WriteLinesPerLevel(int value) = 0;
};
