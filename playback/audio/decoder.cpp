#include "decoder.h"

#include "adts_length.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/stat.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace kelvari::audio {
namespace {

constexpr AVRational kOutputTimeBase{1, kSampleRate};
// Decoding errors in a row after which a file counts as finished, so that no
// damaged file can keep the decoder spinning.
constexpr int kMaxErrorsInARow = 256;
// How far before a seek target decoding starts: lets codecs with a bit
// reservoir or an overlap settle, and covers demuxers that seek coarsely.
constexpr std::int64_t kSeekPrerollFrames = kSampleRate / 4;

// The reader's buffer: large enough that a file is read in few calls.
constexpr int kReadBufferBytes = 64 * 1024;

} // namespace

std::unique_ptr<Decoder> Decoder::open(const std::string& path) {
    auto input = InputFile::open(path);
    if (!input) return nullptr;
    return open(path, std::move(input));
}

namespace {
std::atomic<int> decoders_opened{0};
} // namespace

int Decoder::opened_count() {
    return decoders_opened.load();
}

std::unique_ptr<Decoder> Decoder::open(const std::string& path, std::unique_ptr<InputFile> input) {
    decoders_opened.fetch_add(1);
    std::unique_ptr<Decoder> d(new Decoder());
    d->input_ = std::move(input);
    // A file that shows no audio (a huge file of zeros, say) is given up on
    // once opening has read a bound, however much of it FFmpeg would like to read.
    d->opening_ = true;
    d->last_progress_ = Clock::now();
    if (!d->open_file(path)) return nullptr;
    d->header_length_frames_ = d->measure_length(path);
    d->replay_gain_ = ReadReplayGain(d->format_.get(), d->format_->streams[d->stream_index_]);
    // Every file must open its codec: a sound container around a codec that
    // cannot start would otherwise be listed and then "end" at once. Anything
    // the container's signature does not vouch for (a raw stream, a name
    // alone: random bytes called .mp3) must also decode its first block.
    if (!d->open_codec()) return nullptr;
    if (d->format_->probe_score < AVPROBE_SCORE_MIME) {
        std::vector<Sample> first;
        if (!d->decode_next(first) || first.empty()) return nullptr;
        d->first_block_ = std::move(first);
    }
    d->opening_ = false; // playback reads as long as it needs
    return d;
}

int Decoder::interrupt(void* self) {
    const auto* d = static_cast<const Decoder*>(self);
    return d->opening_ && (d->bytes_read_ > kOpenReadBudget ||
                           Clock::now() - d->last_progress_ > kStallLimit)
               ? 1
               : 0;
}

int Decoder::read_packet(void* self, std::uint8_t* buffer, int size) {
    auto* d = static_cast<Decoder*>(self);
    if (interrupt(d)) return AVERROR_EXIT;
    const int n = d->input_->read(buffer, size);
    if (n > 0) {
        d->bytes_read_ += n;
        d->last_progress_ = Clock::now();
    }
    return n == 0 ? AVERROR_EOF : n;
}

std::int64_t Decoder::seek_input(void* self, std::int64_t offset, int whence) {
    return static_cast<Decoder*>(self)->input_->seek(offset, whence);
}

bool Decoder::open_file(const std::string& path) {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kReadBufferBytes));
    if (!buffer) return false;
    avio_.reset(avio_alloc_context(buffer, kReadBufferBytes, 0, this, &Decoder::read_packet,
                                   nullptr, &Decoder::seek_input));
    if (!avio_) {
        av_free(buffer);
        return false;
    }

    // The "file:" prefix and the protocol whitelist keep a path from being read
    // as a URL, and keep a playlist-like container from opening anything else.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return false;
    raw->interrupt_callback = {&Decoder::interrupt, this};
    raw->pb = avio_.get();
    // Enough to recognise every format we play; a file that needs more to show
    // any audio is not worth the wait.
    raw->probesize = 1 << 20;
    raw->max_analyze_duration = 2 * AV_TIME_BASE;
    const std::string url = "file:" + path;
    int r = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return false; // FFmpeg has freed `raw`
    format_.reset(raw);

    stream_index_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const bool known = stream_index_ >= 0 &&
                       format_->streams[stream_index_]->codecpar->codec_id != AV_CODEC_ID_NONE &&
                       (format_->streams[stream_index_]->duration != AV_NOPTS_VALUE ||
                        format_->duration != AV_NOPTS_VALUE);
    // Probing the packets is the slow part of opening; the headers of the common
    // formats already name the codec and the length.
    if (!known) {
        if (avformat_find_stream_info(format_.get(), nullptr) < 0) return false;
        stream_index_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (stream_index_ < 0) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != stream_index_) format_->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

bool Decoder::open_codec() {
    if (codec_) return true;
    if (codec_failed_) return false;
    codec_failed_ = true; // until it has opened
    const AVStream* st = format_->streams[stream_index_];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return false;
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), st->codecpar) < 0) return false;
    context->pkt_timebase = st->time_base;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) return false;
    codec_ = std::move(context);
    codec_failed_ = false;
    return true;
}

std::int64_t Decoder::measure_length(const std::string& path) const {
    if (std::strcmp(format_->iformat->name, "aac") == 0) {
        if (auto adts = count_adts_samples(path); adts && adts->sample_rate > 0)
            return av_rescale(adts->samples, kSampleRate, adts->sample_rate);
    }
    const AVStream* st = format_->streams[stream_index_];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        return av_rescale_q(st->duration, st->time_base, kOutputTimeBase);
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return av_rescale_q(format_->duration, AV_TIME_BASE_Q, kOutputTimeBase);
    return 0;
}

bool Decoder::make_resampler() {
    SwrContext* raw = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in_layout{};
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame_->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in_layout, std::max(1, frame_->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&in_layout, &frame_->ch_layout);
    int r = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, kSampleRate, &in_layout,
                                AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in_layout);
    resampler_.reset(raw);
    if (r < 0 || swr_init(resampler_.get()) < 0) {
        resampler_.reset();
        return false;
    }
    return true;
}

bool Decoder::feed_packet() {
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
        const bool ours = packet_->stream_index == stream_index_;
        int r = ours ? avcodec_send_packet(codec_.get(), packet_.get()) : 0;
        av_packet_unref(packet_.get());
        if (ours && r >= 0) return true;
    }
    return false;
}

bool Decoder::decode_next(std::vector<Sample>& out) {
    if (!first_block_.empty()) {
        out.insert(out.end(), first_block_.begin(), first_block_.end());
        first_block_.clear();
        return true;
    }
    if (!open_codec()) return false; // nothing will ever decode
    const std::size_t start_size = out.size();
    int errors = 0;
    while (!finished_ && !window_done_ && out.size() == start_size) {
        int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == 0) {
            errors = 0;
            convert(frame_.get(), out);
            av_frame_unref(frame_.get());
        } else if (r == AVERROR(EAGAIN)) {
            if (input_ended_) {
                finished_ = true; // a codec that never drains
            } else if (!feed_packet()) {
                input_ended_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
            }
        } else if (r == AVERROR_EOF) {
            convert(nullptr, out); // what the resampler still holds
            finished_ = true;
        } else if (++errors > kMaxErrorsInARow) {
            finished_ = true;
        }
    }
    return out.size() > start_size;
}

void Decoder::convert(const AVFrame* frame, std::vector<Sample>& out) {
    if (frame) {
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return;
        const bool changed = !resampler_ || frame->sample_rate != in_rate_ ||
                             frame->format != in_format_ ||
                             frame->ch_layout.nb_channels != in_channels_;
        if (changed) {
            if (!make_resampler()) return;
            in_rate_ = frame->sample_rate;
            in_format_ = frame->format;
            in_channels_ = frame->ch_layout.nb_channels;
        }
        if (position_unknown_) {
            // First frame after a seek: its timestamp says where we landed.
            const AVStream* st = format_->streams[stream_index_];
            std::int64_t pts =
                frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE) {
                if (st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
                next_frame_ = av_rescale_q(pts, st->time_base, kOutputTimeBase);
            } else {
                next_frame_ = discard_until_;
            }
            position_unknown_ = false;
        }
    } else if (!resampler_) {
        return;
    }
    const int in_frames = frame ? frame->nb_samples : 0;
    const int capacity = swr_get_out_samples(resampler_.get(), in_frames);
    if (capacity <= 0) return;
    convert_buffer_.resize(std::size_t(capacity) * kChannels);
    auto* dst = reinterpret_cast<std::uint8_t*>(convert_buffer_.data());
    int produced = swr_convert(
        resampler_.get(), &dst, capacity,
        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, in_frames);
    if (produced > 0) append_skipping(convert_buffer_.data(), produced, out);
}

void Decoder::append_skipping(const Sample* samples, int frames, std::vector<Sample>& out) {
    const std::int64_t skip = std::clamp<std::int64_t>(discard_until_ - next_frame_, 0, frames);
    std::int64_t keep = frames;
    if (window_end_ >= 0 && next_frame_ + frames >= window_end_) {
        // The window ends within this block: what lies past it is not heard
        // in this window, but kept for the next track's.
        keep = std::clamp<std::int64_t>(window_end_ - next_frame_, skip, frames);
        carry_.assign(samples + keep * kChannels, samples + std::int64_t(frames) * kChannels);
        window_done_ = true;
    }
    out.insert(out.end(), samples + skip * kChannels, samples + keep * kChannels);
    next_frame_ += frames;
}

void Decoder::continue_window(std::int64_t end) {
    if (window_end_ >= 0) window_first_ = window_end_;
    window_end_ = end < 0 ? -1 : std::max(end, window_first_);
    window_done_ = window_end_ >= 0 && window_end_ == window_first_;
    // What was decoded past the old end goes first, up to the new window's
    // own end (a track shorter than a block passes the rest on again).
    const std::vector<Sample> carried = std::move(carry_);
    carry_.clear();
    const auto frames = std::int64_t(carried.size() / kChannels);
    next_frame_ = window_first_;
    discard_until_ = window_first_;
    first_block_.clear();
    if (frames > 0 && !window_done_)
        append_skipping(carried.data(), int(frames), first_block_);
    else
        next_frame_ += frames;
}

std::int64_t Decoder::header_length_frames() const {
    if (window_end_ >= 0) return window_end_ - window_first_;
    return std::max<std::int64_t>(header_length_frames_ - window_first_, 0);
}

void Decoder::set_window(std::int64_t first, std::int64_t end) {
    window_first_ = std::max<std::int64_t>(first, 0);
    window_end_ = end < 0 ? -1 : std::max(end, window_first_);
    seek_to_frame(0);
}

void Decoder::seek_to_frame(std::int64_t frame) {
    frame = std::max<std::int64_t>(frame, 0) + window_first_;
    if (window_end_ >= 0) frame = std::min(frame, window_end_);
    const AVStream* st = format_->streams[stream_index_];
    const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const std::int64_t preroll = std::max<std::int64_t>(frame - kSeekPrerollFrames, 0);
    const std::int64_t ts = av_rescale_q(preroll, kOutputTimeBase, st->time_base) + start;
    if (av_seek_frame(format_.get(), stream_index_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        // A file that cannot seek is decoded again from its start.
        av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE);
    }
    if (codec_) avcodec_flush_buffers(codec_.get());
    resampler_.reset();
    first_block_.clear();
    input_ended_ = false;
    finished_ = false;
    window_done_ = window_end_ >= 0 && frame >= window_end_;
    carry_.clear();
    discard_until_ = frame;
    position_unknown_ = true;
}

} // namespace kelvari::audio
