// The logo's text form and its decoder: decimal numbers each followed by a
// comma, after one leading comma; a non-zero number is one pixel (red in its
// low byte, then green, then blue), a zero is followed by a count of black
// pixels. Line breaks anywhere are ignored; what follows the last comma is
// not read.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvari::visual {

// The pixels of `text`, 3 bytes each (red, green, blue). A token that is not
// a number calls `beep` and is skipped.
std::vector<std::uint8_t> DecodeLogo(const QString& text, const std::function<void()>& beep);

} // namespace kelvari::visual
