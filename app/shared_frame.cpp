#include "shared_frame.h"

#include <QGuiApplication>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvari::app {
namespace {

xcb_connection_t* connection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether the server keeps a pixel of `depth` in 32 bits, low byte first:
// the frame buffer's own layout (blue, green, red, a fourth byte).
bool thirty_two_bits(xcb_connection_t* c, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
    return false;
}

// Whether the connection is a local socket, over which the server can hand
// over the segment's file (never over the network).
bool local(xcb_connection_t* c) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address),
                       &length) == 0 &&
           address.ss_family == AF_UNIX;
}

} // namespace

// The segment: the server's and the program's mapping of the same memory.
struct SharedFrame::Segment {
    xcb_connection_t* c = nullptr;
    xcb_shm_seg_t id = 0;
    void* memory = MAP_FAILED;
    std::size_t bytes = 0;
    ~Segment() {
        if (memory != MAP_FAILED) munmap(memory, bytes);
        if (id) {
            xcb_shm_detach(c, id);
            xcb_flush(c);
        }
    }
};

std::unique_ptr<SharedFrame> SharedFrame::create(int width, int height) {
    // Whoever turned Qt's own shared memory off wants none here either.
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) return nullptr;
    xcb_connection_t* c = connection();
    if (!c || !local(c) || !thirty_two_bits(c, 24)) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    // The server makes the segment and hands over its file (version 1.2).
    const bool fds = version && (version->major_version > 1 ||
                                 (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
    if (!fds) return nullptr;

    auto segment = std::make_shared<Segment>();
    segment->c = c;
    segment->bytes = visual::FrameBuffer::PixelCount(width, height) * 4;
    const xcb_shm_seg_t id = xcb_generate_id(c);
    xcb_shm_create_segment_reply_t* made = xcb_shm_create_segment_reply(
        c, xcb_shm_create_segment(c, id, std::uint32_t(segment->bytes), 0), nullptr);
    if (!made) return nullptr;
    segment->id = id;
    int* fd = xcb_shm_create_segment_reply_fds(c, made);
    const bool one = made->nfd == 1;
    if (one)
        segment->memory =
            mmap(nullptr, segment->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd[0], 0);
    for (int i = 0; i < made->nfd; ++i)
        close(fd[i]);
    std::free(made);
    if (segment->memory == MAP_FAILED) return nullptr;
    return std::unique_ptr<SharedFrame>(new SharedFrame(std::move(segment), width, height));
}

SharedFrame::SharedFrame(std::shared_ptr<Segment> segment, int width, int height)
    : segment_(std::move(segment)), width_(width), height_(height) {}

SharedFrame::~SharedFrame() {
    if (pending_) xcb_discard_reply(segment_->c, pending_sequence_);
    if (gc_) xcb_free_gc(segment_->c, gc_);
}

visual::FrameBuffer::Store SharedFrame::store() const {
    return {static_cast<std::uint32_t*>(segment_->memory), segment_};
}

bool SharedFrame::holds(const QImage& frame) const {
    const auto* first = static_cast<const std::uint32_t*>(segment_->memory) +
                        visual::FrameBuffer::FirstPixel(width_);
    return frame.constBits() == reinterpret_cast<const uchar*>(first) && frame.width() == width_ &&
           frame.height() == height_;
}

bool SharedFrame::busy() {
    if (!pending_) return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(segment_->c, pending_sequence_, &reply, &error)) return true;
    std::free(reply);
    std::free(error);
    pending_ = false;
    return false;
}

bool SharedFrame::suits(std::uintptr_t window) {
    if (window != depth_window_) {
        depth_window_ = window;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
            segment_->c, xcb_get_geometry(segment_->c, xcb_drawable_t(window)), nullptr);
        depth_ = geometry ? geometry->depth : 0;
        std::free(geometry);
    }
    return (depth_ == 24 || depth_ == 32) && thirty_two_bits(segment_->c, depth_);
}

void SharedFrame::put(std::uintptr_t window, const QRect& from, const QPoint& to) {
    xcb_connection_t* c = segment_->c;
    if (window != gc_window_) {
        if (gc_) xcb_free_gc(c, gc_);
        gc_ = xcb_generate_id(c);
        const std::uint32_t no_exposures = 0;
        xcb_create_gc(c, gc_, xcb_drawable_t(window), XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
        gc_window_ = window;
    }
    // The segment as the server sees it: the buffer's rows with their
    // border, from its first row of border on.
    const int stride = width_ + 2;
    const auto first_row =
        std::uint32_t((visual::FrameBuffer::FirstPixel(width_) - 1 - stride) * 4);
    xcb_shm_put_image(c, xcb_drawable_t(window), gc_, std::uint16_t(stride),
                      std::uint16_t(height_ + 2), std::uint16_t(from.x() + 1),
                      std::uint16_t(from.y() + 1), std::uint16_t(from.width()),
                      std::uint16_t(from.height()), std::int16_t(to.x()), std::int16_t(to.y()),
                      depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_->id, first_row);
}

void SharedFrame::send() {
    xcb_connection_t* c = segment_->c;
    if (pending_) xcb_discard_reply(c, pending_sequence_);
    // Its reply comes once the server has done every request before it.
    pending_sequence_ = xcb_get_input_focus(c).sequence;
    pending_ = true;
    xcb_flush(c);
}

} // namespace kelvari::app
