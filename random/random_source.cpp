#include "random_source.h"

#include <chrono>
#include <random>

namespace kelvari::random {
namespace {
std::mt19937_64 generator;
bool frozen = false;
} // namespace

void Randomize() {
    if (frozen) return;
    generator.seed(
        std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

int Random(int n) {
    if (n <= 0) return 0;
    return int(std::uniform_int_distribution<int>(0, n - 1)(generator));
}

void SeedRandom(std::uint64_t seed) {
    generator.seed(seed);
}
void FreezeRandomize(bool value) {
    frozen = value;
}

} // namespace kelvari::random
