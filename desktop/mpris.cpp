/*
 * Translates between the MediaPlayer and the bus: calls become player commands, and the player's
 * listener runs announce(), which compares a fresh State with told_ and sends what differs. The
 * player has no stopped state, so Stop() keeps the track's number in stopped_, and
 * playbackStatus() reads it to tell Stopped from Paused. Times are seconds on the player's side
 * and microseconds on the bus.
 */
#include "mpris.h"

#include "lossless_text.h"
#include "mpris_adaptors.h"
#include "single_instance.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelvari::desktop {
namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Rounds to the nearest: 1.2345678 s gives 1234568, where a plain cast would give 1234567.
qint64 microseconds(double seconds) {
    return qint64(std::llround(seconds * 1e6));
}

} // namespace

MprisService::MprisService(MediaPlayer& player, QDBusConnection bus)
    : player_(player), bus_(std::move(bus)) {
    // The adaptors are children of this object, which is how ExportAdaptors finds them, so they
    // are made before it is registered.
    new MprisRootAdaptor(this);
    player_adaptor_ = new MprisPlayerAdaptor(this);
    // Taken before listening starts, so that the first change is compared with the player's real
    // state and not with the defaults of State.
    told_ = state();
    player_.listen([this] { announce(); });
    // If either step fails, serving_ stays false: commands and told_ still work, but announce()
    // sends nothing.
    serving_ = bus_.registerObject(kMprisPath, this, QDBusConnection::ExportAdaptors) &&
               bus_.registerService(kMprisName);
}

MprisService::~MprisService() {
    // The listener captures this object, so it is taken away before anything else goes.
    player_.listen(nullptr);
    if (serving_) bus_.unregisterService(kMprisName);
    bus_.unregisterObject(kMprisPath);
}

void MprisService::Raise() {
    player_.raise();
}

void MprisService::Quit() {
    // After the answer has gone out.
    QTimer::singleShot(0, this, [this] { player_.quit(); });
}

void MprisService::PlayPause() {
    player_.playPause();
}

void MprisService::Play() {
    if (playbackStatus() != QLatin1StringView("Playing")) player_.play();
}

void MprisService::Pause() {
    if (playbackStatus() == QLatin1StringView("Playing")) player_.pause();
}

void MprisService::Stop() {
    if (player_.track() == 0) return;
    // The window has no stop: the player pauses and goes back to the start,
    // so that Play begins the track again.
    stopped_ = player_.track();
    // stopped_ is already set, so the announcement this pause brings says Stopped and not Paused.
    // For a track that is already paused this does nothing, and just the seek follows.
    Pause();
    player_.seekTo(0);
}

void MprisService::Next() {
    player_.next();
}

void MprisService::Previous() {
    player_.previous();
}

void MprisService::Seek(qint64 offset_us) {
    player_.settle(); // the offset counts from the track heard now
    if (!canSeek()) return;
    // In a track of 200 s, +15000000 at 190 s gives 205 and goes to the next track; -15000000 at
    // 10 s gives -5 and is taken to 0. Landing exactly on the end is still a seek.
    double target = player_.position() + double(offset_us) / 1e6;
    // Past the end goes on to the next track, as a skip would.
    if (target > player_.length()) return Next();
    if (target < 0) target = 0;
    player_.seekTo(target);
}

void MprisService::SetPosition(const QDBusObjectPath& track, qint64 position_us) {
    player_.settle(); // the track named must be the one heard now
    // A position meant for another track, or outside this one, is ignored.
    if (!canSeek() || track != trackId() || position_us < 0) return;
    // Compared in microseconds, rounded as in metadata(), so a caller may ask for exactly the
    // length it was told: for 200.4 s, 200400000 passes and 200400001 is ignored.
    if (position_us > microseconds(player_.length())) return;
    player_.seekTo(double(position_us) / 1e6);
}

void MprisService::OpenUri(const QString& uri, const QDBusMessage& call) {
    const QString path = playlist::FilePathFromUri(uri);
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    if (path.isEmpty()) {
        bus_.send(call.createErrorReply(invalid, QStringLiteral("Kelvari opens local files only "
                                                                "(file://…): ") +
                                                     uri));
        return;
    }
    // The add may take a while (it shows its progress); the caller gets its
    // answer as soon as the add's outcome is known, before any message box
    // the window then shows.
    call.setDelayedReply(true);
    // With the reply delayed, Qt sends none by itself, so each way through this lambda has to send
    // one. It runs after OpenUri has returned, hence the copies of the path and the call.
    QTimer::singleShot(0, this, [this, path, call, invalid] {
        bool answered = false;
        // Refers to locals of the enclosing lambda, so open() may call it only before returning.
        const auto answer = [&](MediaPlayer::Opened opened, const QString& error) {
            answered = true;
            const QString failed = QStringLiteral("org.freedesktop.DBus.Error.Failed");
            switch (opened) {
            case MediaPlayer::Opened::Failed:
                bus_.send(call.createErrorReply(
                    failed, QStringLiteral("The file could not be added: ") + error));
                break;
            case MediaPlayer::Opened::Closing:
                bus_.send(call.createErrorReply(failed, QStringLiteral("The player is closing")));
                break;
            case MediaPlayer::Opened::NotPlayable:
                bus_.send(call.createErrorReply(
                    invalid, QStringLiteral("Not an audio file Kelvari can play: ") + path));
                break;
            case MediaPlayer::Opened::Playing:
                bus_.send(call.createReply());
                break;
            }
        };
        player_.open(path, answer);
        // Handed over to wait for the playlist or an add under way: taken.
        if (!answered) bus_.send(call.createReply());
    });
}

// Playing is tested before stopped_, so a stopped track that plays again shows as Playing even
// before announce() clears the mark. With track 7 paused, stopped_ at 7 gives Stopped and at 0
// gives Paused.
QString MprisService::playbackStatus() const {
    if (player_.track() == 0) return QStringLiteral("Stopped");
    if (player_.playing()) return QStringLiteral("Playing");
    return player_.track() == stopped_ ? QStringLiteral("Stopped") : QStringLiteral("Paused");
}

QString MprisService::loopStatus() const {
    // Repeat one wins over repeat all when a track ends, so it is what shows.
    if (player_.repeatOne()) return QStringLiteral("Track");
    if (player_.repeatAll()) return QStringLiteral("Playlist");
    return QStringLiteral("None");
}

void MprisService::setLoopStatus(const QString& status) {
    const bool track = status == QLatin1StringView("Track");
    const bool playlist = status == QLatin1StringView("Playlist");
    // An unknown word leaves the modes as they are, whereas "None" goes on and turns both off.
    if (!track && !playlist && status != QLatin1StringView("None")) return;
    player_.setRepeat(track, playlist);
}

bool MprisService::shuffle() const {
    return player_.shuffle();
}

void MprisService::setShuffle(bool on) {
    player_.setShuffle(on);
}

double MprisService::volume() const {
    return player_.volume() / 100.0;
}

void MprisService::setVolume(double volume) {
    // clamp lets NaN through, and rounding it to an integer has no defined result.
    if (std::isnan(volume)) return;
    // 0.456 becomes 46 percent, and 1.7 becomes 100.
    player_.setVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

// The number is part of the path, so the same file played again has a new id, and SetPosition()
// can tell a request meant for the earlier play.
QDBusObjectPath MprisService::trackId() const {
    if (player_.track() == 0)
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(kAppObjectPath + QStringLiteral("/Track/") +
                           QString::number(player_.track()));
}

QVariantMap MprisService::metadata() const {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    if (player_.track() == 0) return m;
    const QString path = player_.trackPath();
    m.insert(QStringLiteral("xesam:url"), QString::fromLatin1(playlist::FileUri(path)));
    m.insert(QStringLiteral("mpris:length"), microseconds(player_.length()));
    // The tags, once read for this track; the file's name stands for a missing title.
    const bool tagged = player_.tagsTrack() == player_.track();
    // Stands in while the tags read last belong to another track, so that their title and artist
    // are not shown with this path.
    const TrackTags none;
    const TrackTags& tags = tagged ? player_.tags() : none;
    // Without a title, "a.b.mp3" shows as "a.b": just the last suffix goes.
    m.insert(QStringLiteral("xesam:title"),
             tags.title.isEmpty() ? QFileInfo(path).completeBaseName() : tags.title);
    const auto text = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) m.insert(QString::fromLatin1(key), value);
    };
    // MPRIS defines artists and genres as lists of strings, so a single value is wrapped in a list
    // of one.
    const auto list = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) m.insert(QString::fromLatin1(key), QStringList{value});
    };
    list("xesam:artist", tags.artist);
    text("xesam:album", tags.album);
    list("xesam:albumArtist", tags.album_artist);
    list("xesam:genre", tags.genre);
    if (tags.track_number > 0) m.insert(QStringLiteral("xesam:trackNumber"), tags.track_number);
    if (tagged && !player_.coverPath().isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"),
                 QString::fromLatin1(playlist::FileUri(player_.coverPath())));
    return m;
}

qint64 MprisService::position() const {
    return player_.track() == 0 ? 0 : microseconds(player_.position());
}

bool MprisService::canGoNext() const {
    return player_.canGoNext();
}

bool MprisService::canGoPrevious() const {
    return player_.canGoPrevious();
}

bool MprisService::canPlay() const {
    return player_.canPlay();
}

// Depends on there being a track, not on its playing, so it stays true during a pause.
bool MprisService::canPause() const {
    return player_.track() != 0;
}

bool MprisService::canSeek() const {
    return player_.track() != 0;
}

// The position is left out, so mere progress through a track announces nothing; jumps show through
// the seek count.
MprisService::State MprisService::state() const {
    State s;
    s.status = playbackStatus();
    s.loop = loopStatus();
    s.shuffle = shuffle();
    s.next = canGoNext();
    s.previous = canGoPrevious();
    s.play = canPlay();
    s.pause = canPause();
    s.seek = canSeek();
    s.has_track = player_.track() != 0;
    s.track = player_.track();
    s.tags = player_.tagsTrack();
    s.seeks = player_.seeks();
    s.volume = player_.volume();
    return s;
}

void MprisService::announce() {
    // Has to come before state(), whose status depends on stopped_. The mark goes when another
    // track is heard or this one plays again.
    if (player_.track() != stopped_ || player_.playing()) stopped_ = 0;
    const State now = state();
    if (now == told_) return;
    QVariantMap changed;
    const auto note = [&](bool differs, const char* name, const QVariant& value) {
        if (differs) changed.insert(QString::fromLatin1(name), value);
    };
    note(now.status != told_.status, "PlaybackStatus", now.status);
    note(now.loop != told_.loop, "LoopStatus", now.loop);
    note(now.shuffle != told_.shuffle, "Shuffle", now.shuffle);
    // Metadata usually goes out twice for a track: when track 7 opens while tags is still 6, with
    // the file's name as title, and again when tags becomes 7.
    note(now.has_track != told_.has_track || now.track != told_.track || now.tags != told_.tags,
         "Metadata", metadata());
    note(now.next != told_.next, "CanGoNext", now.next);
    note(now.previous != told_.previous, "CanGoPrevious", now.previous);
    note(now.play != told_.play, "CanPlay", now.play);
    note(now.pause != told_.pause, "CanPause", now.pause);
    note(now.seek != told_.seek, "CanSeek", now.seek);
    note(now.volume != told_.volume, "Volume", now.volume / 100.0);
    // Read before told_ is overwritten, or the difference would be lost.
    const bool seeked = now.seeks != told_.seeks;
    told_ = now;
    if (serving_ && !changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The empty list is for properties that changed without their value being sent; here the
        // values go along.
        signal << kPlayerInterface << changed << QStringList();
        bus_.send(signal);
    }
    // MPRIS reports position jumps through this signal and not through PropertiesChanged. It goes
    // out even when no property changed.
    if (serving_ && seeked) emit player_adaptor_->Seeked(position());
}

} // namespace kelvari::desktop
