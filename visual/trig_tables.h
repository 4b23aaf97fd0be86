// The sine and cosine tables every scene takes its trigonometry from, and
// their lookups `sins` and `coss`: an angle in radians from 0 to 359.99, at a
// resolution of 0.01 radian, truncating.
#pragma once

#include <array>

namespace kelvari::visual {

class TrigTables {
public:
    static constexpr int kEntries = 36001;

    // Fills `sin_table`, then `cos_table`. The angle of each entry accumulates
    // in single precision, so entry i drifts away from i / 100 (entry 25500
    // holds the sine of 254.93916...); the scenes' pictures depend on it.
    TrigTables();

    // For v above 359.99 or not a number the lookup reads entry 0: 0.0 for
    // the sine, 1.0 for the cosine.
    float sins(float v) const { return sin_table[index(v)]; }
    float coss(float v) const { return cos_table[index(v)]; }

    std::array<float, kEntries> sin_table{};
    std::array<float, kEntries> cos_table{};

private:
    static std::size_t index(float v) {
        // The product of v and 100 is exact in double precision.
        // Negative angles (no caller passes one) read entry 0 as well.
        if (!(double(v) >= 0.0 && double(v) <= 359.99)) return 0;
        return std::size_t(double(v) * 100.0);
    }
};

} // namespace kelvari::visual
