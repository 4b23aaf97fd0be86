#include "colour_cycle.h"

#include "random_source.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace kelvari::visual {
namespace {

// Past 359.99 the sine table reads 0 and the channel would stay black for
// good; whole turns are taken off the phase before it gets there. Red, which
// starts at 255, first reaches this after some 10 400 frames.
constexpr double kWrapAbove = 359.0;

} // namespace

void ColourCycle::step(const TrigTables& tables) {
    double& phase = cs == 0 ? r_time : cs == 1 ? g_time : b_time;
    std::uint8_t& channel = cs == 0 ? cr : cs == 1 ? cg : cb;
    channel = std::uint8_t(std::abs(int(std::trunc(double(tables.sins(float(phase))) * 255.0))));
    phase += 0.01;
    if (phase > kWrapAbove) {
        constexpr double turn = 2.0 * std::numbers::pi;
        phase -= turn * std::floor(phase / turn);
    }
    --cc;
    if (cc <= 0 || int(cr) + int(cg) + int(cb) < 128) {
        random::Randomize();
        cs = random::Random(3);
        cc = random::Random(200);
    }
}

} // namespace kelvari::visual
