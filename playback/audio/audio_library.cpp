// The audio library's calls over the one engine of the process.
//
// `engine_lock` guards the engine pointer: every call holds it shared for its
// duration (opening a file excepted, which holds it only around its checks); init and free hold it
// exclusively only to swap the pointer, and an engine is torn down after the lock is released, so a
// report callback that calls in while the engine stops simply finds none.
#include "audio_library.h"

#include "engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <shared_mutex>

using kelvari::audio::Engine;
using kelvari::audio::kBytesPerFrame;
using kelvari::audio::kSampleRate;
using kelvari::audio::Sample;
using kelvari::audio::Spectrum;

namespace {

std::shared_mutex engine_lock;
std::unique_ptr<Engine> engine; // guarded by engine_lock

constexpr DWORD kVersion = 0x02040000;
// The most sample data one call gives (a little over six minutes).
constexpr DWORD kMaxDataFrames = 1u << 24;

template <typename Fn, typename Result> Result with_stream(DWORD handle, Result failure, Fn&& fn) {
    std::shared_lock lock(engine_lock);
    if (!engine) return failure;
    auto stream = engine->find(handle);
    if (!stream) return failure;
    return fn(*stream);
}

} // namespace

DWORD BASS_GetVersion() {
    return kVersion;
}

BOOL BASS_Init(int device, DWORD freq, DWORD, void*, const void*) {
    // Only the default device, in the one format the engine speaks.
    if (device != -1 || freq != DWORD(kSampleRate)) return 0;
    {
        std::shared_lock lock(engine_lock);
        if (engine) return 0;
    }
    auto started = Engine::start();
    if (!started) return 0;
    std::unique_lock lock(engine_lock);
    if (engine) return 0; // `started` is torn down on return
    engine = std::move(started);
    return 1;
}

BOOL BASS_Free() {
    std::unique_ptr<Engine> stopping;
    {
        std::unique_lock lock(engine_lock);
        stopping = std::move(engine);
    }
    return stopping ? 1 : 0; // `stopping` ends everything here
}

DWORD KELVARI_ThreadsLetGo() {
    return DWORD(kelvari::audio::Stream::decoders_let_go());
}

BOOL BASS_SetVolume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) return 0;
    Engine::set_volume(volume);
    return 1;
}

float BASS_GetVolume() {
    return Engine::volume();
}

BOOL KELVARI_SetReplayGain(DWORD mode) {
    if (mode > KELVARI_REPLAYGAIN_ALBUM) return 0;
    Engine::set_replay_gain(kelvari::audio::ReplayGainMode(mode));
    return 1;
}

DWORD KELVARI_GetReplayGain() {
    return DWORD(Engine::replay_gain());
}

void KELVARI_SetEqualizer(const kelvari::audio::EqualizerSettings& settings) {
    Engine::equalizer().set(settings);
}

kelvari::audio::EqualizerSettings KELVARI_GetEqualizer() {
    return Engine::equalizer().settings();
}

std::vector<KELVARI_OUTPUT_DEVICE> KELVARI_GetOutputDevices() {
    std::vector<KELVARI_OUTPUT_DEVICE> list;
    std::shared_lock lock(engine_lock);
    if (engine)
        for (auto& device : engine->devices())
            list.push_back({std::move(device.name), std::move(device.description)});
    return list;
}

BOOL KELVARI_SetOutputDevice(const char* name) {
    const std::string chosen = name ? name : "";
    std::shared_lock lock(engine_lock);
    if (engine)
        engine->choose_device(chosen);
    else
        Engine::set_chosen_device(chosen);
    return 1;
}

void KELVARI_SetOutputDeviceNotice(SYNCPROC* proc, void* user) {
    Engine::set_device_notice(proc, user);
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD) {
    if (mem || !file || offset != 0 || length != 0) return 0;
    {
        std::shared_lock lock(engine_lock);
        if (!engine) return 0;
    }
    // Opened without the engine's lock: a read that hangs (a network mount
    // that stopped answering) must not keep BASS_Free, and so the program's
    // end, waiting for it.
    auto decoder = kelvari::audio::Decoder::open(static_cast<const char*>(file));
    if (!decoder) return 0;
    std::shared_lock lock(engine_lock);
    if (!engine) return 0; // freed meanwhile; the decoder goes with this call
    return engine->add_stream(std::move(decoder));
}

HSTREAM KELVARI_StreamCreateFileRange(const char* file, QWORD first_frame, QWORD frames) {
    if (!file || first_frame > QWORD(INT64_MAX / 2) || frames > QWORD(INT64_MAX / 2)) return 0;
    {
        std::shared_lock lock(engine_lock);
        if (!engine) return 0;
    }
    auto decoder = kelvari::audio::Decoder::open(file);
    if (!decoder) return 0;
    const auto first = std::int64_t(first_frame);
    if (frames == 0 && decoder->header_length_frames() > 0 &&
        first >= decoder->header_length_frames())
        return 0;
    const std::int64_t end = frames == 0 ? -1 : first + std::int64_t(frames);
    decoder->set_window(first, end);
    std::shared_lock lock(engine_lock);
    if (!engine) return 0;
    return engine->add_stream(std::move(decoder), {file, first, end});
}

HSTREAM KELVARI_StreamContinue(DWORD handle, QWORD frames) {
    if (frames > QWORD(INT64_MAX / 2)) return 0;
    std::shared_lock lock(engine_lock);
    if (!engine) return 0;
    return engine->continue_stream(handle, std::int64_t(frames));
}

double KELVARI_FileSeconds(const char* file) {
    if (!file) return -1;
    {
        std::shared_lock lock(engine_lock);
        if (!engine) return -1;
    }
    auto decoder = kelvari::audio::Decoder::open(file);
    if (!decoder) return -1;
    return double(decoder->header_length_frames()) / kSampleRate;
}

double KELVARI_FileSecondsAndSheet(const char* file, KELVARI_FILE_SHEET* sheet) {
    if (!file) return -1;
    {
        std::shared_lock lock(engine_lock);
        if (!engine) return -1;
    }
    auto decoder = kelvari::audio::Decoder::open(file);
    if (!decoder) return -1;
    if (sheet) {
        const AVFormatContext& format = decoder->format();
        const auto tag = [&](const AVDictionary* dict, const char* key) {
            const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
            return e && e->value ? std::string(e->value) : std::string();
        };
        const AVStream* audio = nullptr;
        for (unsigned i = 0; i < format.nb_streams && !audio; ++i)
            if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                audio = format.streams[i];
        // Ogg and FLAC keep their comments on the stream, the others on the file.
        for (const AVDictionary* dict : {format.metadata, audio ? audio->metadata : nullptr}) {
            if (sheet->cuesheet.empty()) sheet->cuesheet = tag(dict, "cuesheet");
            if (sheet->artist.empty()) sheet->artist = tag(dict, "artist");
            if (sheet->album.empty()) sheet->album = tag(dict, "album");
        }
        for (unsigned i = 0; i < format.nb_chapters; ++i) {
            const AVChapter* c = format.chapters[i];
            sheet->chapters.push_back(
                {av_rescale_q(c->start, c->time_base, AVRational{1, kSampleRate}),
                 tag(c->metadata, "title")});
        }
    }
    return double(decoder->header_length_frames()) / kSampleRate;
}

DWORD KELVARI_GetMixLockWait() {
    return DWORD(std::min<std::int64_t>(Engine::longest_lock_wait_ns() / 1000, 0xFFFFFFFF));
}

BOOL BASS_StreamFree(HSTREAM handle) {
    std::shared_lock lock(engine_lock);
    return engine && handle != 0 && engine->free_stream(handle) ? 1 : 0;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL) {
    std::shared_lock lock(engine_lock);
    if (!engine) return 0;
    auto stream = engine->find(handle);
    if (!stream) return 0;
    // Played from the stop, not resumed: a track starts.
    const bool starts = stream->activity() == BASS_ACTIVE_STOPPED;
    if (!stream->play()) return 0;
    if (starts) engine->note_track_start();
    engine->want_sound();
    return 1;
}

BOOL KELVARI_ChannelSetNext(DWORD handle, DWORD next) {
    std::shared_lock lock(engine_lock);
    return engine && engine->set_next(handle, next) ? 1 : 0;
}

BOOL BASS_ChannelPause(DWORD handle) {
    return with_stream(handle, BOOL{0}, [](auto& s) { return BOOL(s.pause()); });
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    return with_stream(handle, BASS_ACTIVE_STOPPED, [](auto& s) { return s.activity(); });
}

BOOL KELVARI_ChannelHasEnded(DWORD handle) {
    return with_stream(handle, BOOL{0}, [](auto& s) { return BOOL(s.ended()); });
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    if (mode != BASS_POS_BYTE) return BASS_POS_ERROR;
    return with_stream(handle, BASS_POS_ERROR,
                       [](auto& s) { return QWORD(s.position_frames()) * kBytesPerFrame; });
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    if (mode != BASS_POS_BYTE) return BASS_POS_ERROR;
    return with_stream(handle, BASS_POS_ERROR,
                       [](auto& s) { return QWORD(s.length_frames()) * kBytesPerFrame; });
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    if (mode != BASS_POS_BYTE || pos > QWORD(INT64_MAX)) return 0;
    return with_stream(handle, BOOL{0}, [pos](auto& s) {
        return BOOL(s.set_position(std::int64_t(pos / kBytesPerFrame)));
    });
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    return with_stream(handle, -1.0,
                       [pos](auto&) { return double(pos / kBytesPerFrame) / kSampleRate; });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
    if (!(pos >= 0) || pos > 1e12) return BASS_POS_ERROR;
    return with_stream(handle, BASS_POS_ERROR, [pos](auto&) {
        return QWORD(std::floor(pos * kSampleRate)) * kBytesPerFrame;
    });
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC* proc, void* user) {
    std::shared_lock lock(engine_lock);
    if (!engine) return 0;
    if (type == BASS_SYNC_END) return engine->add_end_sync(handle, proc, user);
    if (type == BASS_SYNC_DEV_FAIL) return engine->add_device_sync(handle, proc, user);
    return 0;
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    if (!buffer) return BASS_DATA_ERROR;
    if (length == BASS_DATA_FFT256 || length == BASS_DATA_FFT1024) {
        const int size = length == BASS_DATA_FFT256 ? Spectrum::kSmall : Spectrum::kLarge;
        std::shared_lock lock(engine_lock);
        if (!engine || !engine->spectrum(handle, size, static_cast<float*>(buffer)))
            return BASS_DATA_ERROR;
        return DWORD(size / 2 * sizeof(float));
    }
    if (length & 0x80000000u) return BASS_DATA_ERROR; // other data flags are not offered
    const DWORD frames = std::min<DWORD>(length / kBytesPerFrame, kMaxDataFrames);
    std::shared_lock lock(engine_lock);
    if (!engine || !engine->samples(handle, int(frames), static_cast<Sample*>(buffer)))
        return BASS_DATA_ERROR;
    return frames * kBytesPerFrame;
}

BOOL KELVARI_DesktopSoundAvailable() {
    std::shared_lock lock(engine_lock);
    return engine && engine->desktop_sound_available();
}

HRECORD KELVARI_RecordDesktop(SOUNDPROC* proc, void* user) {
    std::shared_lock lock(engine_lock);
    return engine ? engine->record_desktop(proc, user) : 0;
}

BOOL KELVARI_RecordNotifyOnSound(HRECORD handle) {
    std::shared_lock lock(engine_lock);
    return engine && engine->notify_on_sound(handle);
}

DWORD KELVARI_RecordSilentMs(HRECORD handle) {
    std::shared_lock lock(engine_lock);
    const std::int64_t ms = engine ? engine->silent_ms(handle) : -1;
    return ms < 0 ? 0 : DWORD(std::min<std::int64_t>(ms, 0xFFFFFFFEu));
}

BOOL KELVARI_RecordFree(HRECORD handle) {
    std::shared_lock lock(engine_lock);
    return engine && engine->free_record(handle);
}
