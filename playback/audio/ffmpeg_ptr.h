// Owning pointers for the FFmpeg objects the decoder holds.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace kelvari::audio {

// avformat_close_input() nulls the pointer it is given the address of; here that is only the
// parameter's copy. It leaves a caller-supplied AVIOContext alone but may still use it while
// closing, so the AvioContextPtr behind a custom reader has to outlive the FormatContextPtr.
struct FormatContextCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct ResamplerFreer {
    void operator()(SwrContext* p) const { swr_free(&p); }
};

// A custom reader's context and its buffer (which FFmpeg may have replaced).
struct AvioContextFreer {
    void operator()(AVIOContext* p) const {
        // avio_context_free() releases only the context, so the buffer goes first, read from the
        // context because the pointer originally passed in may be stale by now.
        av_freep(&p->buffer);
        avio_context_free(&p);
    }
};

using AvioContextPtr = std::unique_ptr<AVIOContext, AvioContextFreer>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

} // namespace kelvari::audio
