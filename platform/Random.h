#pragma once

#include <cstdint>

// The runtime's linear congruential generator: seed = seed * 22695477 + 1
// (mod 2^32), result = bits 16 to 30 of the new seed. An object rather than a
// global, so that whoever draws from it holds it and tests can pin the
// sequence by seeding it.
class TRandom {
public:
    explicit TRandom(std::uint32_t seed = 0) : seed_(seed) {}

    std::uint32_t Seed() const { return seed_; }
    void SetSeed(std::uint32_t seed) { seed_ = seed; }
    int Next(); // 0 to 32767

private:
    std::uint32_t seed_;
};
