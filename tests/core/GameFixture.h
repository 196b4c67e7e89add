#pragma once

#include "BrixelGame.h"
#include "NullFrontEnd.h"

#include <cstdint>
#include <functional>
#include <vector>

// A game on the null front end's window, with its generator seeded and the
// flash's pauses counted instead of slept.
struct GameFixture {
    static constexpr std::uint32_t kSeed = 20261215;

    explicit GameFixture(int frameTop = 0) : game(form, frameTop, settings) {
        game.Random().SetSeed(kSeed);
        game.Sleep = [this](int ms) {
            sleeps.push_back(ms);
            if (onSleep)
                onSleep();
        };
    }
    NullFrontEnd form;
    MemorySettings& settings = form.settings;
    BrixelGame game;
    std::vector<int> sleeps;
    std::function<void()> onSleep;
};
