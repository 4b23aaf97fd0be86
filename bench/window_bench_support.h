// What the benchmarks of the real window share: message boxes that say
// nothing (a benchmark has nobody to answer them), a file dialog that hands
// over the files it is given and a file manager that shows nothing, and the
// short silent WAV that big playlists are made of, as links to it.
#pragma once

#include "desktop_seams.h"
#include "message_boxes.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kelvari::bench {

struct QuietBoxes : app::MessageBoxes {
    void plain(const QString&) override {}
    void systemError(const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void errorReport(const QString&) override {}
};

struct ListDialog : app::FileDialog {
    QStringList files;
    QStringList openFiles(QWidget*, const QStringList&) override { return files; }
    QString saveFile(QWidget*, const QString&, const QString&) override { return {}; }
};
struct NoFileManager : app::FileManager {
    void showItem(const QString&) override {}
};

// A WAV of a hundredth of a second of silence.
inline void write_short_wav(const std::string& path) {
    const std::uint32_t frames = 441, data = frames * 4;
    std::ofstream f(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    f.write("data", 4);
    u32(data);
    const std::vector<char> silence(data, 0);
    f.write(silence.data(), data);
}

} // namespace kelvari::bench
