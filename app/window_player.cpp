#include "window_player.h"

#include "main_window.h"

namespace kelvari::app {
namespace {

double seconds(HSTREAM song, QWORD bytes) {
    return BASS_ChannelBytes2Seconds(song, bytes);
}

} // namespace

int WindowPlayer::track() const {
    return form_.song == 0 ? 0 : form_.tracks_opened;
}

QString WindowPlayer::trackPath() const {
    return form_.sone_namepath;
}

bool WindowPlayer::playing() const {
    return form_.song != 0 && BASS_ChannelIsActive(form_.song) == BASS_ACTIVE_PLAYING;
}

double WindowPlayer::length() const {
    return seconds(form_.song, BASS_ChannelGetLength(form_.song, BASS_POS_BYTE));
}

double WindowPlayer::position() const {
    return seconds(form_.song, BASS_ChannelGetPosition(form_.song, BASS_POS_BYTE));
}

int WindowPlayer::seeks() const {
    return form_.seeks;
}

int WindowPlayer::tagsTrack() const {
    return form_.nowTags().track;
}

const desktop::TrackTags& WindowPlayer::tags() const {
    return form_.nowTags().tags;
}

QString WindowPlayer::coverPath() const {
    return form_.nowTags().cover_path;
}

bool WindowPlayer::repeatOne() const {
    return form_.CheckBox1->isChecked();
}

bool WindowPlayer::repeatAll() const {
    return form_.CheckBox3->isChecked();
}

bool WindowPlayer::shuffle() const {
    return form_.CheckBox2->isChecked();
}

int WindowPlayer::volume() const {
    return form_.volume();
}

bool WindowPlayer::canGoNext() const {
    return form_.Sone_index < form_.FileList.size() - 1;
}

bool WindowPlayer::canGoPrevious() const {
    return form_.Sone_index > 0;
}

bool WindowPlayer::canPlay() const {
    return form_.song != 0 || !form_.FileList.isEmpty();
}

void WindowPlayer::raise() {
    desktop::RaiseWindow(form_, {});
}

void WindowPlayer::quit() {
    form_.close();
}

void WindowPlayer::playPause() {
    form_.runGuarded([this] { form_.TogglePlayback(); });
}

void WindowPlayer::play() {
    form_.runGuarded([this] { form_.KivButton1Click(); });
}

void WindowPlayer::pause() {
    form_.runGuarded([this] { form_.KivButton2Click(); });
}

void WindowPlayer::next() {
    form_.runGuarded([this] { form_.KivButton4Click(); });
}

void WindowPlayer::previous() {
    form_.runGuarded([this] { form_.KivButton3Click(); });
}

void WindowPlayer::seekTo(double to) {
    form_.runGuarded([this, to] { form_.SeekToSeconds(to); });
}

void WindowPlayer::setVolume(int percent) {
    form_.runGuarded([this, percent] { form_.setVolume(percent); });
}

void WindowPlayer::setRepeat(bool one, bool all) {
    form_.CheckBox1->setChecked(one);
    form_.CheckBox3->setChecked(all);
}

void WindowPlayer::setShuffle(bool on) {
    form_.CheckBox2->setChecked(on);
}

void WindowPlayer::settle() {
    form_.settleJoin();
}

void WindowPlayer::open(const QString& path,
                        const std::function<void(Opened, const QString& error)>& settled) {
    const auto outcome = [&](const TForm1::AddResult* result, const QString& error) {
        if (!result)
            settled(Opened::Failed, error);
        else if (result->abandoned)
            settled(Opened::Closing, {});
        else if (result->first < 0)
            settled(Opened::NotPlayable, {});
        else
            settled(Opened::Playing, {});
    };
    form_.runGuarded([&] { form_.OpenFiles({path}, false, outcome); });
}

void WindowPlayer::listen(std::function<void()> listener) {
    form_.state_listener = std::move(listener);
}

void AttachWindow(desktop::ApplicationService& service, TForm1& window) {
    service.attach(
        [&window](const QStringList& paths) {
            window.runGuarded([&] { window.OpenFiles(paths); });
        },
        [&window](const QString& token) { desktop::RaiseWindow(window, token); });
}

} // namespace kelvari::app
