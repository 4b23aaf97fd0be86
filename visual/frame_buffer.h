// The frame buffer `bmp` every scene draws into: 512 x 512 pixels of 32 bits
// (bytes blue, green, red and a fourth that no pixel effect touches), black at
// first and never cleared again, so each frame starts from what the last one
// left. Rows are counted from the top.
//
// Around the picture lies a one-pixel black border that nothing draws on:
// the fade's missing neighbours read as 0 there without a bounds check, and
// anti-aliased drawing goes through `image()`, a QImage over the inner pixels
// only, so it can never reach the border.
#pragma once

#include "pixel_rows.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvari::visual {

// Memory for a frame buffer's pixels from elsewhere (memory the display
// shares with the program, so that a frame reaches the screen without a
// copy): at least FrameBuffer::PixelCount() pixels, kept alive by `keep`
// while the buffer lives. Empty: the buffer's own memory.
struct PixelStore {
    std::uint32_t* pixels = nullptr;
    std::shared_ptr<void> keep;
};

class FrameBuffer {
public:
    using Store = PixelStore;
    // How many pixels a buffer of this size needs, guards and border included.
    static std::size_t PixelCount(int width, int height);
    // Where pixel (0, 0) lies, in pixels from the start of the memory.
    static std::size_t FirstPixel(int width);

    explicit FrameBuffer(int width = 512, int height = 512, Store store = {});
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The pixels of row `row` (0 at the top), `Width()` of them.
    std::uint32_t* ScanLine(int row) {
        if (row >= 0 && row < height_) reached(row);
        return pixels_ + index(0, row);
    }
    const std::uint32_t* ScanLine(int row) const { return pixels_ + index(0, row); }
    // Pixels from one row to the next (the border included).
    int stride() const { return width_ + 2; }

    // For QPainter: the inner pixels as a QImage (Format_RGB32) that shares
    // this buffer's memory; it is never copied.
    QImage& image() { return image(0, height_ - 1); }
    // The same, for drawing that stays within rows first..last.
    QImage& image(int first, int last);
    // For drawing of one's own: pixel (0, 0), rows stride() apart. The rows
    // drawn on are handed over with drawn() before the picture is used.
    std::uint32_t* Origin() { return pixels_ + index(0, 0); }
    // All rows, for an effect over the whole picture that hands over which
    // rows it left black (setBlackRows).
    pixels::Rows rows() { return {Origin(), stride(), width_, height_}; }
    void drawn(int first, int last);
    const QImage& image() const { return image_; }

    // Which rows are black, without blue, green or red in any pixel: entry r
    // for row r, true only for a row that is black for certain. Most of a
    // picture is black, and the effects pass such rows over. A row is
    // scanned when not known; what is known is remembered. A black row
    // reached for writing (ScanLine, image()) is not known any more; a lit
    // one stays taken for lit (see reached()). A writer that knows what it
    // left behind hands that over with setBlackRows().
    const std::vector<char>& blackRows();
    void setBlackRows(const std::vector<char>& black);
    bool rowIsBlack(int row) const;

private:
    // The layout of pixels::Rows: a guard, the border, the rows.
    std::size_t index(int x, int row) const {
        return FirstPixel(width_) + std::size_t(row) * std::size_t(stride()) + std::size_t(x);
    }

    int width_;
    int height_;
    std::vector<std::uint32_t> own_; // when no store was given
    Store store_;
    std::uint32_t* pixels_; // guard, (height + 2) rows of (width + 2) pixels, guard
    QImage image_;
    static constexpr char kUnknown = 2; // else 0 lit, 1 black
    static constexpr char kBlackRow = 1;
    // A row reached for writing: a black one may be lit now. A lit one is
    // still taken for lit (drawing seldom blackens a whole row, and a row
    // taken for lit that is black costs only its fade and a repaint, after
    // which the fade finds it black), so it is not scanned again.
    void reached(int row) {
        char& known = black_[std::size_t(row)];
        if (known == kBlackRow) known = kUnknown;
    }
    std::vector<char> black_;
};

// A pixel's channels; byte 0 of a pixel is blue.
inline int Blue(std::uint32_t p) {
    return int(p & 0xFF);
}
inline int Green(std::uint32_t p) {
    return int((p >> 8) & 0xFF);
}
inline int Red(std::uint32_t p) {
    return int((p >> 16) & 0xFF);
}

} // namespace kelvari::visual
