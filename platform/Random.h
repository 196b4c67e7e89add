#pragma once

#include <cstdint>

// The runtime's linear congruential generator: seed = seed * 22695477 + 1
// (mod 2^32), result = bits 16 to 30 of the new seed. One generator for the
// whole program, used only on the window's thread.
void SetRandSeed(std::uint32_t seed);
std::uint32_t RandSeed();
int Rand(); // 0 to 32767
