#include "Random.h"

namespace {
std::uint32_t g_seed = 1;
}

void SetRandSeed(std::uint32_t seed) {
    g_seed = seed;
}

std::uint32_t RandSeed() {
    return g_seed;
}

int Rand() {
    g_seed = g_seed * 22695477u + 1u; // unsigned: wraps modulo 2^32 by definition
    return static_cast<int>((g_seed >> 16) & 0x7FFF);
}
