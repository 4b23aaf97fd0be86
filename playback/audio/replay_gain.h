// Loudness levelling from a file's ReplayGain information: the gains and
// peaks its tags carry (ID3v2, Vorbis comments, APE, MP4) or FFmpeg's own
// ReplayGain side data, and the factor a stream is played at in each mode.
#pragma once

#include <optional>
#include <string_view>

struct AVFormatContext;
struct AVStream;

namespace kelvari::audio {

enum class ReplayGainMode { Off = 0, Track = 1, Album = 2 };

struct ReplayGain {
    std::optional<double> track_gain_db, track_peak;
    std::optional<double> album_gain_db, album_peak;
};

// A gain tag's value ("-6.48 dB", "+1.2", "-6,48 dB"); nothing when it does not read as one.
std::optional<double> ParseGainDb(std::string_view text);
// A peak tag's value ("0.988547"); nothing unless it is a positive number.
std::optional<double> ParsePeak(std::string_view text);

// What `format` tells of its audio stream `stream`: the stream's tags first
// (Ogg keeps them there), then the file's, then the side data.
ReplayGain ReadReplayGain(const AVFormatContext* format, const AVStream* stream);

// The factor the samples are multiplied by: album mode falls back to the
// track's values, and a file without them plays at its own level. A known
// peak keeps the loudest sample from clipping.
float ReplayGainFactor(const ReplayGain& gain, ReplayGainMode mode);

} // namespace kelvari::audio
