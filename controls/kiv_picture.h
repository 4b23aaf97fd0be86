// The picture a TKivButton shows: nothing, a bitmap strip, or a drawing of
// another kind (a recorded vector picture), which the button does not draw.
#pragma once

#include <QImage>
#include <QPicture>

#include <variant>

namespace kelvari::controls {

class KivPicture {
public:
    KivPicture() = default;
    KivPicture(QImage bitmap) : graphic_(std::move(bitmap)) {}     // NOLINT: a bitmap is a picture
    KivPicture(QPicture drawing) : graphic_(std::move(drawing)) {} // NOLINT

    bool isEmpty() const { return width() <= 0 || height() <= 0; }
    bool isBitmap() const { return std::holds_alternative<QImage>(graphic_); }
    int width() const;
    int height() const;

    // The bitmap, 24 bits per pixel; only when isBitmap().
    const QImage& bitmap() const { return std::get<QImage>(graphic_); }
    QImage& bitmap() { return std::get<QImage>(graphic_); }

private:
    std::variant<std::monostate, QImage, QPicture> graphic_;
};

inline int KivPicture::width() const {
    if (auto* image = std::get_if<QImage>(&graphic_)) return image->width();
    if (auto* drawing = std::get_if<QPicture>(&graphic_)) return drawing->boundingRect().width();
    return 0;
}

inline int KivPicture::height() const {
    if (auto* image = std::get_if<QImage>(&graphic_)) return image->height();
    if (auto* drawing = std::get_if<QPicture>(&graphic_)) return drawing->boundingRect().height();
    return 0;
}

} // namespace kelvari::controls
