// The main window's side of the pictures: the logo's decoding, a frame of the
// checked scene, and the fade of the last picture while nothing plays.
#include "main_window.h"

#include "audio_data.h"
#include "frame_effects.h"
#include "logo_text.h"
#include "resources.h"

#include <QApplication>
#include <QFile>
#include <QWindow>

#include <utility>
#include <vector>

namespace kelvari::app {
namespace {

// The scenes' music: the playing stream's samples at what is being heard.
class SongData : public visual::AudioData {
public:
    explicit SongData(HSTREAM song) : song_(song) {}
    std::uint32_t GetData(void* buffer, std::uint32_t length) override {
        return BASS_ChannelGetData(song_, buffer, length);
    }

private:
    HSTREAM song_;
};

} // namespace

void TForm1::Button1Click() {
    QFile text(resources::path("logo.txt"));
    text.open(QIODevice::ReadOnly);
    vis->logo_pts =
        visual::DecodeLogo(QString::fromLatin1(text.readAll()), [] { QApplication::beep(); });
}

bool TForm1::panelShown() const {
    if (fullScreen()) {
        const QWindow* window = FullScreen->windowHandle();
        return window && window->isExposed();
    }
    const QWindow* window = windowHandle();
    return window && window->isExposed() && !isMinimized() && PaintBox2->isVisible();
}

void TForm1::drawFrame(HSTREAM source) {
    // Nothing is spent on pictures nobody sees; they go on from where they
    // stopped when the panel shows again.
    if (!panelShown()) return;
    // The X server is still reading the last frame from the shared memory,
    // or the compositor has not yet taken the last one (it takes none while
    // the window is covered): this tick waits for the next one.
    if (frameBeingRead()) return;
    vis->colours.step(vis->tables);
    SongData data(source);
    // The buttons are asked in this order, each on its own.
    bool drawn = false;
    const auto draw = [&](int scene) {
        visual::DrawScene(*vis, scene, data);
        drawn = true;
    };
    if (RadioButton1->isChecked()) draw(0);
    if (RadioButton2->isChecked()) draw(1);
    if (RadioButton3->isChecked()) draw(2);
    if (RadioButton4->isChecked()) draw(3);
    if (RadioButton6->isChecked()) draw(4);
    if (RadioButton5->isChecked()) draw(visual::NextRandomScene(vis->random_mode));
    if (drawn) present();
}

bool TForm1::frameBeingRead() const {
    return (shared_frame_ && shared_frame_->busy()) || picture()->panelBusy();
}

void TForm1::Timer2Timer() {
    if (frameBeingRead()) return;
    if (--time_count <= 0) Timer2.stop();
    // The last picture dissolves, without the logo.
    visual::blur(vis->bmp, 1);
    present();
}

void TForm1::present() {
    const std::vector<char>& black = vis->bmp.blackRows();
    picture()->present(&std::as_const(vis->bmp).image(), black);
}

} // namespace kelvari::app
