// The player's audio library: the calls the rest of the program makes to open,
// play, pause, seek and inspect streams, with the names, arguments and results
// the player has always used. Everything here is implemented by our own engine
// (engine.h) on FFmpeg, SDL2 and PipeWire.
//
// The BASS_ calls are those the player has always used, with their names and
// meanings; the KELVARI_ calls are the program's own additions.
//
// Streams are 16-bit stereo at 44100 Hz, so a byte count is frames x 4.
// Every call may be made from the UI thread; end-of-stream callbacks arrive on
// an engine thread of their own.
#pragma once

#include "equalizer.h"

#include <cstdint>
#include <string>
#include <vector>

using BOOL = int;
using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HRECORD = DWORD;
using HSYNC = DWORD;

using SYNCPROC = void(HSYNC handle, DWORD channel, DWORD data, void* user);

inline constexpr DWORD BASS_ACTIVE_STOPPED = 0;
inline constexpr DWORD BASS_ACTIVE_PLAYING = 1;
inline constexpr DWORD BASS_ACTIVE_PAUSED = 3;

inline constexpr DWORD BASS_POS_BYTE = 0;
inline constexpr DWORD BASS_SYNC_END = 2;
inline constexpr DWORD BASS_SYNC_DEV_FAIL = 14;

inline constexpr DWORD BASS_DATA_FFT256 = 0x80000000u;  // 128 magnitudes
inline constexpr DWORD BASS_DATA_FFT1024 = 0x80000002u; // 512 magnitudes

// Returned by the data call on failure and by the position calls as a QWORD.
inline constexpr DWORD BASS_DATA_ERROR = 0xFFFFFFFFu;
inline constexpr QWORD BASS_POS_ERROR = ~QWORD{0};

// Version 2.4 in the upper 16 bits.
DWORD BASS_GetVersion();

// Opens the default output device (device -1) at `freq`. Non-zero on success;
// 0 when no output can be opened at all or the engine already runs. An
// output the sound server has taken but not linked to a device yet has
// opened: its sound starts when the link comes. One that goes, or cannot be
// opened later, is tried again every second.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* dsguid);

// Ends every stream and closes the device. Waits a moment at most for the
// decoder threads to end: one held in a read that does not return (storage
// that stopped answering) is let go, and ends by itself if the read returns.
BOOL BASS_Free();
// Decoder threads let go by a free or by BASS_Free that have not ended yet:
// what the program's end must not wait for.
DWORD KELVARI_ThreadsLetGo();

// The output's level, a linear gain from 0 (silent) to 1 (as decoded), applied
// to what is heard and not to what BASS_ChannelGetData captures. Kept across
// BASS_Free and BASS_Init. BASS_SetVolume is 0 for a value outside 0..1.
BOOL BASS_SetVolume(float volume);
float BASS_GetVolume();

// Loudness levelling from the files' ReplayGain tags (or FFmpeg's ReplayGain
// side data): off, by each track's gain, or by its album's (a file without
// album values uses its track's). A known peak keeps a raised track from
// clipping; a file with no values plays at its own level. Applied, like the
// volume, to what is heard only; kept across BASS_Free and BASS_Init.
inline constexpr DWORD KELVARI_REPLAYGAIN_OFF = 0;
inline constexpr DWORD KELVARI_REPLAYGAIN_TRACK = 1;
inline constexpr DWORD KELVARI_REPLAYGAIN_ALBUM = 2;
BOOL KELVARI_SetReplayGain(DWORD mode); // 0 for an unknown mode
DWORD KELVARI_GetReplayGain();

// The output devices the sound server offers now (PipeWire's sinks, by
// description): `name` is what KELVARI_SetOutputDevice takes. None without
// PipeWire, or with a driver named for SDL.
struct KELVARI_OUTPUT_DEVICE {
    std::string name;
    std::string description;
};
std::vector<KELVARI_OUTPUT_DEVICE> KELVARI_GetOutputDevices();
// Plays on the device of node name `name` ("" or nullptr: the desktop's
// default, following its changes). Takes effect at once; kept across
// BASS_Free and BASS_Init, so it can be set before the engine starts. A chosen
// device that is missing (at the start, or gone while playing) leaves the
// sound on the default, and `proc(0, 0, 0, user)` is called on an engine
// thread, once each time; when the device is back, it is used again from the
// next track that starts.
BOOL KELVARI_SetOutputDevice(const char* name);
void KELVARI_SetOutputDeviceNotice(SYNCPROC* proc, void* user);

// Opens a file (`file` is a narrow path in the locale's encoding). Only whole
// files are supported: `mem` false, `offset` and `length` 0. Returns 0 when the
// file cannot be decoded or the engine is not running; handles are never below 45.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);

// Output frames `first_frame` to `first_frame + frames` of a file (`frames`
// 0: to its end), as a stream of their own: its position counts from
// `first_frame`, its length is theirs, and it ends after them, as a file
// ends. One track of an album kept in one file. 0 as for
// BASS_StreamCreateFile, and for a range that starts past the file's end.
HSTREAM KELVARI_StreamCreateFileRange(const char* file, QWORD first_frame, QWORD frames);
// The next `frames` frames of the file that `handle` (opened by
// KELVARI_StreamCreateFileRange) plays a range of, from the end of its range
// (`frames` 0: to the file's end): the next track of the album. It goes on
// decoding where `handle`'s decoding of its range ends, opening and seeking
// nothing; queued with KELVARI_ChannelSetNext, the two join as any two
// tracks do. 0 when `handle` plays no range that ends before its file.
HSTREAM KELVARI_StreamContinue(DWORD handle, QWORD frames);

// The length in seconds of the file at `file` (as for BASS_StreamCreateFile),
// read from its headers without opening a stream, as adding a file measures
// it: nothing of it reaches the device's mix. -1 when it cannot be decoded
// or the engine is not running.
double KELVARI_FileSeconds(const char* file);

// The table of contents a file may carry of the album it holds: a cue
// sheet's text (a FLAC's CUESHEET comment, a WavPack's or APE's "Cuesheet"
// tag), or else its chapters (a FLAC's CUESHEET block), with the file's own
// artist and album.
struct KELVARI_FILE_SHEET {
    std::string cuesheet; // as the file holds it
    struct Chapter {
        std::int64_t start_frame = 0; // in output frames
        std::string title;
    };
    std::vector<Chapter> chapters;
    std::string artist, album;
};
// KELVARI_FileSeconds, and what `file` says of the album in it.
double KELVARI_FileSecondsAndSheet(const char* file, KELVARI_FILE_SHEET* sheet);

// The equalizer over the whole mix (equalizer.h): on or off, the preamp and
// the ten bands' gains in dB, each within ±12. Heard from the next block on,
// gliding there; kept across BASS_Free and BASS_Init, as the volume is.
void KELVARI_SetEqualizer(const kelvari::audio::EqualizerSettings& settings);
kelvari::audio::EqualizerSettings KELVARI_GetEqualizer();

// What the desktop plays (desktop_capture.h): the default output device's
// monitor, captured by the sound server. KELVARI_DesktopSoundAvailable says
// whether there is a server to capture from (0 without one: SDL's ALSA or a
// driver named in SDL_AUDIODRIVER). KELVARI_RecordDesktop starts it (0 when
// it cannot); BASS_ChannelGetData gives its samples and spectrum as for a
// stream, at what is being heard. `proc(user)` runs on a thread of the
// capture's own when sound comes after KELVARI_RecordNotifyOnSound asked for
// it; it must not block. KELVARI_RecordSilentMs: how long only silence has
// come. KELVARI_RecordFree ends it (never from `proc`).
using SOUNDPROC = void(void* user);
BOOL KELVARI_DesktopSoundAvailable();
HRECORD KELVARI_RecordDesktop(SOUNDPROC* proc, void* user);
BOOL KELVARI_RecordNotifyOnSound(HRECORD handle);
DWORD KELVARI_RecordSilentMs(HRECORD handle);
BOOL KELVARI_RecordFree(HRECORD handle);

// The longest the device callback has waited for a lock, in microseconds.
DWORD KELVARI_GetMixLockWait();

// Harmless for 0 or a handle already freed. Never waits for the stream's
// decoder thread, which ends by itself once its read returns.
BOOL BASS_StreamFree(HSTREAM handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);

// Queues `next`, a stream not yet played, to follow `handle` without a gap:
// `next` decodes ahead at once, silently, and starts in the device period
// where `handle`'s last frame is played, right after it. From then on `next`
// plays (BASS_ChannelIsActive says so), and `handle` reports its end as usual
// once its last frame has been heard; data captured from `handle` past its
// end comes from `next`. `next` 0 cancels; freeing either also does.
BOOL KELVARI_ChannelSetNext(DWORD handle, DWORD next);
BOOL BASS_ChannelPause(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
// Whether the stream has been heard to its end (BASS_ChannelIsActive says
// stopped both before it has started and once it has ended).
BOOL KELVARI_ChannelHasEnded(DWORD handle);

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);

// Registers `proc` to run once each time the stream's last sample has been
// heard (type BASS_SYNC_END), or when the output device has gone and no other
// device could take its place (type BASS_SYNC_DEV_FAIL; reported once until a
// device opens again, which is tried every second). Returns the sync's
// handle, 0 on failure.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);

// `length` 2048: the 512 frames at the audible position, each as one 32-bit
// word of two signed 16-bit samples. BASS_DATA_FFT256 / BASS_DATA_FFT1024: 128
// or 512 floats in 0..1. Returns the number of bytes written, or BASS_DATA_ERROR.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
