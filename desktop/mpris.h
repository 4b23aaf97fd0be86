// The player as an MPRIS 2 media player on the session bus
// ("org.mpris.MediaPlayer2.kelvari"), so that the keyboard's media keys and
// the desktop's player applets drive it. Every command goes to the player,
// and every change the player makes (its buttons, the end of a track, a seek
// on the bar, the check boxes, the tags once read) is announced, so the
// player and the desktop never disagree.
#pragma once

#include "media_player.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kelvari::desktop {

class MprisPlayerAdaptor;

inline const QString kMprisName = QStringLiteral("org.mpris.MediaPlayer2.kelvari");
inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");

class MprisService : public QObject {
    Q_OBJECT

public:
    // Serves `player` on `bus`: the objects first, then the name, so nobody
    // who sees the name finds nothing behind it.
    MprisService(MediaPlayer& player, QDBusConnection bus);
    ~MprisService() override;
    // The name is ours.
    bool serving() const { return serving_; }

    // org.mpris.MediaPlayer2
    void Raise();
    void Quit();
    // org.mpris.MediaPlayer2.Player: commands.
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qint64 offset_us);
    void SetPosition(const QDBusObjectPath& track, qint64 position_us);
    // Answers `call` itself: after the add, or with an error.
    void OpenUri(const QString& uri, const QDBusMessage& call);
    // Properties.
    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const;
    void setShuffle(bool on);
    // The window's volume, 0.0 to 1.0; what lies outside is taken to the nearer end.
    double volume() const;
    void setVolume(double volume);
    QVariantMap metadata() const;
    qint64 position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

private:
    // What the desktop is told about; compared after every change.
    struct State {
        QString status, loop;
        bool shuffle = false, next = false, previous = false, play = false, pause = false,
             seek = false;
        bool has_track = false;
        int track = 0;
        int tags = 0; // the track whose tags were read last
        int seeks = 0;
        int volume = 0;
        bool operator==(const State&) const = default;
    };
    State state() const;
    void announce();
    QDBusObjectPath trackId() const;

    MediaPlayer& player_;
    QDBusConnection bus_;
    bool serving_ = false;
    MprisPlayerAdaptor* player_adaptor_ = nullptr; // a child of this object
    int stopped_ = 0; // the track Stop paused at its start, until it plays
    State told_;
};

} // namespace kelvari::desktop
