#include "Random.h"

int TRandom::Next() {
    seed_ = seed_ * 22695477u + 1u; // unsigned: wraps modulo 2^32 by definition
    return static_cast<int>((seed_ >> 16) & 0x7FFF);
}
