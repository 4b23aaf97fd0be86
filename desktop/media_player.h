// What the desktop's player service asks of the player and tells it: the
// track heard now and the play modes, and the commands a media key or a
// player applet gives. The window answers it; nothing here knows the window.
#pragma once

#include "track_tags.h"

#include <QString>

#include <functional>

namespace kelvari::desktop {

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // The track heard now: its number counts every track opened (0: none
    // yet, or none now), so each play of a track has a number of its own.
    virtual int track() const = 0;
    virtual QString trackPath() const = 0;
    virtual bool playing() const = 0;
    virtual double length() const = 0;   // in seconds
    virtual double position() const = 0; // in seconds
    // Counts every seek, from the player's bar or from outside.
    virtual int seeks() const = 0;
    // The tags of track number `tags_track`, once read (0: none read yet).
    virtual int tagsTrack() const = 0;
    virtual const TrackTags& tags() const = 0;
    virtual QString coverPath() const = 0;
    virtual bool repeatOne() const = 0;
    virtual bool repeatAll() const = 0;
    virtual bool shuffle() const = 0;
    virtual int volume() const = 0; // percent
    virtual bool canGoNext() const = 0;
    virtual bool canGoPrevious() const = 0;
    virtual bool canPlay() const = 0;

    // Commands, each carried out as the player's own buttons carry theirs out.
    virtual void raise() = 0;
    virtual void quit() = 0;
    virtual void playPause() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void seekTo(double seconds) = 0;
    virtual void setVolume(int percent) = 0;
    virtual void setRepeat(bool one, bool all) = 0;
    virtual void setShuffle(bool on) = 0;
    // A track that has taken over from the one before without a gap becomes
    // the one heard now: before anything counts from the track heard.
    virtual void settle() = 0;
    // How opening a file from outside came out.
    enum class Opened { Playing, NotPlayable, Failed, Closing };
    // Adds `path` to the playlist and plays it. `settled` hears how it came
    // out as soon as that is known (`error` for Failed); not at all when the
    // file was handed over to wait for the playlist or for an add under way.
    virtual void open(const QString& path,
                      const std::function<void(Opened, const QString& error)>& settled) = 0;
    // `listener` is called after every change the player makes; empty: nobody listens.
    virtual void listen(std::function<void()> listener) = 0;
};

} // namespace kelvari::desktop
