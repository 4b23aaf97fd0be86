/*
 * Chooses which scene a frame shows and hands it the picture's middle; a number outside 0 to 4
 * draws nothing.
 */
#include "random_source.h"
#include "visualisation.h"

namespace kelvari::visual {

RandomMode StartRandomMode() {
    random::Randomize();
    RandomMode mode;
    mode.tx_s = random::Random(4);
    mode.tx_t = 300;
    return mode;
}

int NextRandomScene(RandomMode& mode) {
    // The count must start above 0 to meet zero here. From 300, the first 299 calls keep the
    // starting scene and the 300th returns a fresh draw.
    if (--mode.tx_t == 0) {
        random::Randomize();
        mode.tx_s = random::Random(5);
        mode.tx_t = random::Random(200) + 100;
    }
    return mode.tx_s;
}

void DrawScene(Visualisation& v, int scene, AudioData& song) {
    const int w = v.bmp.Width(), h = v.bmp.Height();
    switch (scene) {
    case 0:
        DrawWave(v, song, h / 2);
        break;
    case 1:
        DrawCircle(v, song, w / 2, h / 2);
        break;
    case 2:
        DrawCircleFFT(v, song, w / 2, h / 2);
        break;
    case 3:
        DrawFFT(v, song, w / 2, h / 2);
        break;
    case 4:
        Draw3D(v, song, w / 2, h / 2);
        break;
    default:
        break;
    }
}

} // namespace kelvari::visual
