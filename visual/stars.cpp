#include "stars.h"

#include "plain_line.h"
#include "random_source.h"

#include <cmath>

namespace kelvari::visual {

TStar BornStar(int width, int height) {
    TStar star;
    star.Rad = 1;
    star.X = width / 2;
    star.Y = height / 2;
    star.x1 = star.x2 = star.X;
    star.y1 = star.y2 = star.Y;
    // Stars born within one reading of the clock share their draws.
    random::Randomize();
    star.Angle = random::Random(360);
    star.Life = true;
    star.Speed = random::Random(5) + 1;
    star.Count = 0;
    star.len = 0;
    return star;
}

std::vector<TStar> MakeStarList(const RgbTable& rgb_table, int width, int height) {
    std::vector<TStar> stars;
    stars.reserve(301);
    for (std::size_t j = 0; j <= 300; ++j) {
        TStar star = BornStar(width, height);
        star.R = rgb_table[j].R;
        star.G = rgb_table[j].G;
        star.B = rgb_table[j].B;
        stars.push_back(star);
    }
    return stars;
}

void DrawStar(std::vector<TStar>& StarList, FrameBuffer& bmp, const TrigTables& tables,
              const RgbTable& rgb_table) {
    const int w = bmp.Width(), h = bmp.Height();
    // Each dead star gives its place to the stars behind it and a newborn
    // joins at the end; the scan goes on with the star that moved up.
    for (std::size_t i = 0; i < StarList.size();) {
        if (StarList[i].Life) {
            ++i;
            continue;
        }
        StarList.erase(StarList.begin() + std::ptrdiff_t(i));
        TStar star = BornStar(w, h);
        star.R = rgb_table[std::size_t(random::Random(360))].R;
        star.G = rgb_table[std::size_t(random::Random(360))].G;
        star.B = rgb_table[std::size_t(random::Random(360))].B;
        StarList.push_back(star);
    }
    for (TStar& s : StarList) {
        const float angle = float(s.Angle);
        const float sin_a = tables.sins(angle), cos_a = tables.coss(angle);
        s.x1 = int(std::trunc(double(sin_a) * s.Rad)) + s.X;
        s.y1 = int(std::trunc(double(cos_a) * s.Rad)) + s.Y;
        const int len = int(std::trunc(double(s.Speed * s.Rad) / 50.0)) + 1;
        s.x2 = int(std::trunc(double(sin_a) * (s.Rad + len))) + s.X;
        s.y2 = int(std::trunc(double(cos_a) * (s.Rad + len))) + s.Y;
        s.Rad += s.Speed;
        // On the right or bottom edge itself the star still lives.
        if (s.x1 > w || s.x1 < 0 || s.y1 > h || s.y1 < 0) s.Life = false;
        if (s.Rad <= 80)
            PlainLine(bmp, s.x1, s.y1, s.x2, s.y2,
                      std::uint32_t(s.R & 0xFF) << 16 | std::uint32_t(s.G & 0xFF) << 8 |
                          std::uint32_t(s.B & 0xFF));
    }
}

} // namespace kelvari::visual
