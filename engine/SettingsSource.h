#pragma once

// The two stored settings a new game starts from. The settings store
// implements it; the game only reads through it, so it never touches the
// registry itself.
class TSettingsSource {
public:
    virtual ~TSettingsSource() = default;
    virtual int ReadBeginLevel() = 0;
    virtual int ReadLinesPerLevel() = 0;
};
