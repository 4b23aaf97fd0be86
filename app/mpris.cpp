#include "mpris.h"

#include "audio_library.h"
#include "lossless_text.h"
#include "main_window.h"
#include "mpris_adaptors.h"
#include "single_instance.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kelvari::app {
namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

double seconds_of(HSTREAM song, QWORD bytes) {
    return BASS_ChannelBytes2Seconds(song, bytes);
}

qint64 microseconds(double seconds) {
    return qint64(std::llround(seconds * 1e6));
}

} // namespace

MprisService::MprisService(TForm1& form, QDBusConnection bus) : form_(form), bus_(std::move(bus)) {
    new MprisRootAdaptor(this);
    player_ = new MprisPlayerAdaptor(this);
    told_ = state();
    form_.state_listener = [this] { announce(); };
    serving_ = bus_.registerObject(kMprisPath, this, QDBusConnection::ExportAdaptors) &&
               bus_.registerService(kMprisName);
}

MprisService::~MprisService() {
    form_.state_listener = nullptr;
    if (serving_) bus_.unregisterService(kMprisName);
    bus_.unregisterObject(kMprisPath);
}

void MprisService::Raise() {
    RaiseWindow(form_, {});
}

void MprisService::Quit() {
    // After the answer has gone out.
    QTimer::singleShot(0, &form_, [form = &form_] { form->close(); });
}

void MprisService::PlayPause() {
    form_.runGuarded([this] { form_.TogglePlayback(); });
}

void MprisService::Play() {
    if (playbackStatus() != QLatin1StringView("Playing"))
        form_.runGuarded([this] { form_.KivButton1Click(); });
}

void MprisService::Pause() {
    if (playbackStatus() == QLatin1StringView("Playing"))
        form_.runGuarded([this] { form_.KivButton2Click(); });
}

void MprisService::Stop() {
    if (form_.song == 0) return;
    // The window has no stop: the player pauses and goes back to the start,
    // so that Play begins the track again.
    stopped_ = form_.song;
    Pause();
    form_.runGuarded([this] { form_.SeekToSeconds(0); });
}

void MprisService::Next() {
    form_.runGuarded([this] { form_.KivButton4Click(); });
}

void MprisService::Previous() {
    form_.runGuarded([this] { form_.KivButton3Click(); });
}

void MprisService::Seek(qint64 offset_us) {
    form_.settleJoin(); // the offset counts from the track heard now
    if (!canSeek()) return;
    const HSTREAM song = form_.song;
    const double length = seconds_of(song, BASS_ChannelGetLength(song, BASS_POS_BYTE));
    double target =
        seconds_of(song, BASS_ChannelGetPosition(song, BASS_POS_BYTE)) + double(offset_us) / 1e6;
    // Past the end goes on to the next track, as a skip would.
    if (target > length) return Next();
    if (target < 0) target = 0;
    form_.runGuarded([this, target] { form_.SeekToSeconds(target); });
}

void MprisService::SetPosition(const QDBusObjectPath& track, qint64 position_us) {
    form_.settleJoin(); // the track named must be the one heard now
    // A position meant for another track, or outside this one, is ignored.
    if (!canSeek() || track != trackId() || position_us < 0) return;
    const HSTREAM song = form_.song;
    if (position_us > microseconds(seconds_of(song, BASS_ChannelGetLength(song, BASS_POS_BYTE))))
        return;
    form_.runGuarded([this, position_us] { form_.SeekToSeconds(double(position_us) / 1e6); });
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
    QTimer::singleShot(0, this, [this, path, call, invalid] {
        bool answered = false;
        const auto answer = [&](const TForm1::AddResult* result, const QString& error) {
            answered = true;
            if (!result)
                bus_.send(
                    call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                          QStringLiteral("The file could not be added: ") + error));
            else if (result->abandoned)
                bus_.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                QStringLiteral("The player is closing")));
            else if (result->first < 0)
                bus_.send(call.createErrorReply(
                    invalid, QStringLiteral("Not an audio file Kelvari can play: ") + path));
            else
                bus_.send(call.createReply());
        };
        form_.runGuarded([&] { form_.OpenFiles({path}, false, answer); });
        // Handed over to wait for the playlist or an add under way: taken.
        if (!answered) bus_.send(call.createReply());
    });
}

QString MprisService::playbackStatus() const {
    if (form_.song == 0) return QStringLiteral("Stopped");
    if (BASS_ChannelIsActive(form_.song) == BASS_ACTIVE_PLAYING) return QStringLiteral("Playing");
    return form_.song == stopped_ ? QStringLiteral("Stopped") : QStringLiteral("Paused");
}

QString MprisService::loopStatus() const {
    // Repeat one wins over repeat all when a track ends, so it is what shows.
    if (form_.CheckBox1->isChecked()) return QStringLiteral("Track");
    if (form_.CheckBox3->isChecked()) return QStringLiteral("Playlist");
    return QStringLiteral("None");
}

void MprisService::setLoopStatus(const QString& status) {
    const bool track = status == QLatin1StringView("Track");
    const bool playlist = status == QLatin1StringView("Playlist");
    if (!track && !playlist && status != QLatin1StringView("None")) return;
    form_.CheckBox1->setChecked(track);
    form_.CheckBox3->setChecked(playlist);
}

bool MprisService::shuffle() const {
    return form_.CheckBox2->isChecked();
}

void MprisService::setShuffle(bool on) {
    form_.CheckBox2->setChecked(on);
}

double MprisService::volume() const {
    return form_.volume() / 100.0;
}

void MprisService::setVolume(double volume) {
    if (std::isnan(volume)) return;
    const int percent = int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
    form_.runGuarded([this, percent] { form_.setVolume(percent); });
}

QDBusObjectPath MprisService::trackId() const {
    if (form_.song == 0)
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    return QDBusObjectPath(kAppObjectPath + QStringLiteral("/Track/") +
                           QString::number(form_.tracks_opened));
}

QVariantMap MprisService::metadata() const {
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    const HSTREAM song = form_.song;
    if (song == 0) return m;
    m.insert(QStringLiteral("xesam:url"),
             QString::fromLatin1(playlist::FileUri(form_.sone_namepath)));
    m.insert(QStringLiteral("mpris:length"),
             microseconds(seconds_of(song, BASS_ChannelGetLength(song, BASS_POS_BYTE))));
    // The tags, once read for this track; the file's name stands for a missing title.
    const TForm1::NowTags& now = form_.nowTags();
    const bool tagged = now.track == form_.tracks_opened;
    const desktop::TrackTags none;
    const desktop::TrackTags& tags = tagged ? now.tags : none;
    m.insert(QStringLiteral("xesam:title"),
             tags.title.isEmpty() ? QFileInfo(form_.sone_namepath).completeBaseName() : tags.title);
    const auto text = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) m.insert(QString::fromLatin1(key), value);
    };
    const auto list = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) m.insert(QString::fromLatin1(key), QStringList{value});
    };
    list("xesam:artist", tags.artist);
    text("xesam:album", tags.album);
    list("xesam:albumArtist", tags.album_artist);
    list("xesam:genre", tags.genre);
    if (tags.track_number > 0) m.insert(QStringLiteral("xesam:trackNumber"), tags.track_number);
    if (tagged && !now.cover_path.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"),
                 QString::fromLatin1(playlist::FileUri(now.cover_path)));
    return m;
}

qint64 MprisService::position() const {
    const HSTREAM song = form_.song;
    if (song == 0) return 0;
    return microseconds(seconds_of(song, BASS_ChannelGetPosition(song, BASS_POS_BYTE)));
}

bool MprisService::canGoNext() const {
    return form_.Sone_index < form_.FileList.size() - 1;
}

bool MprisService::canGoPrevious() const {
    return form_.Sone_index > 0;
}

bool MprisService::canPlay() const {
    return form_.song != 0 || !form_.FileList.isEmpty();
}

bool MprisService::canPause() const {
    return form_.song != 0;
}

bool MprisService::canSeek() const {
    return form_.song != 0;
}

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
    s.has_track = form_.song != 0;
    s.track = form_.tracks_opened;
    s.tags = form_.nowTags().track;
    s.seeks = form_.seeks;
    s.volume = form_.volume();
    return s;
}

void MprisService::announce() {
    if (form_.song != stopped_ || BASS_ChannelIsActive(form_.song) == BASS_ACTIVE_PLAYING)
        stopped_ = 0;
    const State now = state();
    if (now == told_) return;
    QVariantMap changed;
    const auto note = [&](bool differs, const char* name, const QVariant& value) {
        if (differs) changed.insert(QString::fromLatin1(name), value);
    };
    note(now.status != told_.status, "PlaybackStatus", now.status);
    note(now.loop != told_.loop, "LoopStatus", now.loop);
    note(now.shuffle != told_.shuffle, "Shuffle", now.shuffle);
    note(now.has_track != told_.has_track || now.track != told_.track || now.tags != told_.tags,
         "Metadata", metadata());
    note(now.next != told_.next, "CanGoNext", now.next);
    note(now.previous != told_.previous, "CanGoPrevious", now.previous);
    note(now.play != told_.play, "CanPlay", now.play);
    note(now.pause != told_.pause, "CanPause", now.pause);
    note(now.seek != told_.seek, "CanSeek", now.seek);
    note(now.volume != told_.volume, "Volume", now.volume / 100.0);
    const bool seeked = now.seeks != told_.seeks;
    told_ = now;
    if (serving_ && !changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << kPlayerInterface << changed << QStringList();
        bus_.send(signal);
    }
    if (serving_ && seeked) emit player_->Seeked(position());
}

} // namespace kelvari::app
