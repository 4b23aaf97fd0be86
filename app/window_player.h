// The window as the desktop's player service sees it: what it asks answered
// from the window's state, each command run through the window's own
// handlers (guarded, as its events run them); and the single-instance
// service's files and raises handed to the window.
#pragma once

#include "media_player.h"
#include "single_instance.h"

namespace kelvari::app {

class TForm1;

class WindowPlayer : public desktop::MediaPlayer {
public:
    explicit WindowPlayer(TForm1& form) : form_(form) {}

    int track() const override;
    QString trackPath() const override;
    bool playing() const override;
    double length() const override;
    double position() const override;
    int seeks() const override;
    int tagsTrack() const override;
    const desktop::TrackTags& tags() const override;
    QString coverPath() const override;
    bool repeatOne() const override;
    bool repeatAll() const override;
    bool shuffle() const override;
    int volume() const override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    bool canPlay() const override;

    void raise() override;
    void quit() override;
    void playPause() override;
    void play() override;
    void pause() override;
    void next() override;
    void previous() override;
    void seekTo(double seconds) override;
    void setVolume(int percent) override;
    void setRepeat(bool one, bool all) override;
    void setShuffle(bool on) override;
    void settle() override;
    void open(const QString& path,
              const std::function<void(Opened, const QString& error)>& settled) override;
    void listen(std::function<void()> listener) override;

private:
    TForm1& form_;
};

// Hands what `service` receives to the window: files are opened as from the
// command line, and the window is raised.
void AttachWindow(desktop::ApplicationService& service, TForm1& window);

} // namespace kelvari::app
