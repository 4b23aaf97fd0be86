// One audio file opened with FFmpeg and converted to the engine's format
// (output_format.h). Not thread-safe: a stream's decoder thread owns it once
// playback has started.
#pragma once

#include "ffmpeg_ptr.h"
#include "input_file.h"
#include "output_format.h"
#include "replay_gain.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvari::audio {

class Decoder {
public:
    // Opens `path` (a regular file), finds its best audio stream, reads its
    // length and opens its codec. A file that its content does not clearly name
    // as an audio container (a raw MP3 or AAC stream, or anything known only by
    // its name) must also decode its first block. nullptr on any failure; when
    // opening has read kOpenReadBudget bytes without getting there (a file that
    // shows no audio, such as a huge file of zeros); and when no read has
    // brought a byte for kStallLimit (storage that stopped answering). Slow
    // storage that keeps answering is waited for.
    static std::unique_ptr<Decoder> open(const std::string& path);
    // The same over `input`, the bytes of the file `path`.
    static std::unique_ptr<Decoder> open(const std::string& path, std::unique_ptr<InputFile> input);

    // Enough for every header we play, a large embedded cover included.
    static constexpr std::int64_t kOpenReadBudget = std::int64_t(32) << 20;
    static constexpr std::chrono::seconds kStallLimit{5};

    // The opened container, for what else its headers say (tags, a cover).
    const AVFormatContext& format() const { return *format_; }
    // Length in output frames, from the container and codec headers (of the
    // window, once there is one).
    std::int64_t header_length_frames() const;
    // The file's ReplayGain gains and peaks, as far as it has them.
    const ReplayGain& replay_gain() const { return replay_gain_; }

    // Appends the next decoded frames to `out` (interleaved stereo samples).
    // Returns false once the file is exhausted and nothing more was added.
    bool decode_next(std::vector<Sample>& out);

    // Makes the next decode_next() start exactly at output frame `frame`.
    void seek_to_frame(std::int64_t frame);

    // From now on only output frames `first` to `end` (-1: the file's end)
    // are played, as a file of their own: frames count from `first`, the
    // length is theirs, and decoding ends at `end`. One track of an album
    // kept in one file.
    void set_window(std::int64_t first, std::int64_t end);
    // Once decoding has reached the window's end: the window from there on
    // to `end` (-1: the file's end), decoding going on where it was, with
    // nothing read or sought again. The next track of the album.
    void continue_window(std::int64_t end);
    // The whole file's length in output frames, by its headers.
    std::int64_t file_length_frames() const { return header_length_frames_; }

    // Decoders opened so far, in the whole program (for the tests).
    static int opened_count();

private:
    using Clock = std::chrono::steady_clock;

    Decoder() = default;
    // FFmpeg's interrupt callback: true once opening has read past its budget
    // or has waited too long for a byte.
    static int interrupt(void* self);
    static int read_packet(void* self, std::uint8_t* buffer, int size);
    static std::int64_t seek_input(void* self, std::int64_t offset, int whence);
    bool open_file(const std::string& path);
    // Opens the codec once, on first use; false when it cannot be opened.
    bool open_codec();
    bool make_resampler();
    std::int64_t measure_length(const std::string& path) const;
    // Sends the next packet of our stream to the codec; false at the end of file.
    bool feed_packet();
    // Converts `frame_` (or flushes the resampler when it is null) into `out`.
    void convert(const AVFrame* frame, std::vector<Sample>& out);
    void append_skipping(const Sample* samples, int frames, std::vector<Sample>& out);

    std::unique_ptr<InputFile> input_;
    AvioContextPtr avio_; // reads input_; outlives format_, which is declared after it
    FormatContextPtr format_;
    CodecContextPtr codec_;
    ResamplerPtr resampler_;
    PacketPtr packet_;
    FramePtr frame_;
    int stream_index_ = -1;
    std::int64_t header_length_frames_ = 0;
    ReplayGain replay_gain_;

    int in_rate_ = 0; // what the resampler was made for
    int in_format_ = -1;
    int in_channels_ = 0;

    std::vector<Sample> first_block_; // decoded by open(), handed out first
    std::vector<Sample> convert_buffer_;
    std::int64_t next_frame_ = 0;    // output frame index of the next frame produced
    std::int64_t discard_until_ = 0; // after a seek: drop frames before this index
    bool position_unknown_ = false;  // after a seek, until the first frame's timestamp
    std::int64_t window_first_ = 0;  // the window's first frame, in the file's frames
    std::int64_t window_end_ = -1;   // and the frame after its last; -1: the file's end
    bool window_done_ = false;       // decoding has reached window_end_
    // Decoded past window_end_ in the block that reached it: the first
    // frames of what comes next, from window_end_ on.
    std::vector<Sample> carry_;
    bool input_ended_ = false;
    bool finished_ = false;
    bool codec_failed_ = false;
    bool opening_ = false;            // open() has not returned yet
    std::int64_t bytes_read_ = 0;     // from input_, in all
    Clock::time_point last_progress_; // when a read last brought bytes
};

} // namespace kelvari::audio
