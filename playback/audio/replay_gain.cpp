#include "replay_gain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/replaygain.h>
}

namespace kelvari::audio {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

std::optional<double> number(std::string_view text, bool in_db) {
    std::string s(trimmed(text));
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    // Some taggers write the decimal comma of their locale.
    std::replace(s.begin(), s.end(), ',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    std::string_view rest = trimmed(std::string_view(end, std::size_t(s.data() + s.size() - end)));
    if (!rest.empty() && !(in_db && (rest == "dB" || rest == "db" || rest == "DB")))
        return std::nullopt;
    return value;
}

// Anything beyond ±60 dB is not a loudness correction but a damaged tag.
std::optional<double> plausible_gain(std::optional<double> db) {
    if (!db || std::abs(*db) > 60) return std::nullopt;
    return db;
}

std::optional<double> tag(const AVDictionary* tags, const char* key,
                          std::optional<double> (*parse)(std::string_view)) {
    // Keys are matched without regard to case: MP4 writes them in lower case.
    const AVDictionaryEntry* e = av_dict_get(tags, key, nullptr, 0);
    return e && e->value ? parse(e->value) : std::nullopt;
}

void fill_from_tags(const AVDictionary* tags, ReplayGain& g) {
    if (!g.track_gain_db) g.track_gain_db = tag(tags, "REPLAYGAIN_TRACK_GAIN", ParseGainDb);
    if (!g.track_peak) g.track_peak = tag(tags, "REPLAYGAIN_TRACK_PEAK", ParsePeak);
    if (!g.album_gain_db) g.album_gain_db = tag(tags, "REPLAYGAIN_ALBUM_GAIN", ParseGainDb);
    if (!g.album_peak) g.album_peak = tag(tags, "REPLAYGAIN_ALBUM_PEAK", ParsePeak);
}

const AVReplayGain* side_data(const AVStream* stream) {
    std::size_t size = 0;
    const auto* data = reinterpret_cast<const AVReplayGain*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_REPLAYGAIN, &size));
    return data && size >= sizeof(AVReplayGain) ? data : nullptr;
}

} // namespace

std::optional<double> ParseGainDb(std::string_view text) {
    return plausible_gain(number(text, true));
}

std::optional<double> ParsePeak(std::string_view text) {
    // A peak is a sample's size against full scale: above 1 only where a
    // lossy encoding overshot, and never by much.
    const auto v = number(text, false);
    if (!v || *v <= 0 || *v > 100) return std::nullopt;
    return v;
}

ReplayGain ReadReplayGain(const AVFormatContext* format, const AVStream* stream) {
    ReplayGain g;
    if (stream) fill_from_tags(stream->metadata, g);
    if (format) fill_from_tags(format->metadata, g);
    // FFmpeg's side data: what the demuxer read from the file's own headers
    // (a LAME header, say). Gains in 1/100000 dB, peaks in 1/100000.
    if (const AVReplayGain* rg = stream ? side_data(stream) : nullptr) {
        if (!g.track_gain_db && rg->track_gain != INT32_MIN)
            g.track_gain_db = plausible_gain(rg->track_gain / 100000.0);
        if (!g.track_peak && rg->track_peak != 0) g.track_peak = rg->track_peak / 100000.0;
        if (!g.album_gain_db && rg->album_gain != INT32_MIN)
            g.album_gain_db = plausible_gain(rg->album_gain / 100000.0);
        if (!g.album_peak && rg->album_peak != 0) g.album_peak = rg->album_peak / 100000.0;
    }
    return g;
}

float ReplayGainFactor(const ReplayGain& gain, ReplayGainMode mode) {
    if (mode == ReplayGainMode::Off) return 1.0f;
    std::optional<double> db = gain.track_gain_db, peak = gain.track_peak;
    if (mode == ReplayGainMode::Album && gain.album_gain_db) {
        db = gain.album_gain_db;
        peak = gain.album_peak;
    }
    if (!db) return 1.0f;
    double factor = std::pow(10.0, *db / 20.0);
    if (peak && *peak > 0) factor = std::min(factor, 1.0 / *peak);
    return float(factor);
}

} // namespace kelvari::audio
