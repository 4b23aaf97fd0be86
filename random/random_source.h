// The program's one random generator: Randomize re-seeds it from the
// high-resolution clock, Random(n) draws from 0..n-1. Tests seed it.
#pragma once

#include <cstdint>

namespace kelvari::random {

void Randomize();
int Random(int n);                   // 0 when n <= 0
void SeedRandom(std::uint64_t seed); // for tests: a fixed sequence
// For tests: make Randomize keep the current sequence instead of re-seeding.
void FreezeRandomize(bool frozen);

} // namespace kelvari::random
