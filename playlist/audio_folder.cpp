#include "audio_folder.h"

#include "cue_import.h"
#include "cue_sheet.h"
#include "lossless_text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace kelvari::playlist {
namespace {

namespace fs = std::filesystem;

// The audio files beside it that the cue sheet at `path` has tracks in.
std::vector<std::string> SheetAudio(const fs::path& path) {
    // A sheet is a few kilobytes; one that is not is no sheet.
    constexpr std::uintmax_t kLargestSheet = 1 << 20;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kLargestSheet || ec) return {};
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const CueSheet sheet = ParseCueSheet(QByteArray::fromStdString(bytes));
    std::vector<std::string> audio;
    std::set<int> files;
    for (const CueTrack& track : sheet.tracks)
        files.insert(track.file);
    for (const int f : files) {
        const std::string found =
            FindCueAudio(path.parent_path().string(), sheet.files[std::size_t(f)]);
        if (!found.empty()) audio.push_back(fs::path(found).lexically_normal().string());
    }
    return audio;
}

struct Walk {
    QCollator order;
    const std::atomic<bool>* cancel;
    std::vector<std::string> found;

    bool cancelled() const { return cancel && cancel->load(); }

    void folder(const fs::path& dir) {
        struct Item {
            fs::path path;
            QString name;
            bool is_folder;
        };
        std::vector<Item> items;
        std::error_code ec;
        for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end && !cancelled(); it.increment(ec)) {
            std::error_code type_ec;
            // A linked folder is not entered; the entry's own type says so.
            const bool is_folder = it->is_directory(type_ec) && !it->is_symlink(type_ec);
            QString name = DecodeFileName(QByteArray::fromStdString(it->path().filename()));
            if (!is_folder && !HasAudioExtension(name) && !HasCueExtension(name)) continue;
            items.push_back({it->path(), std::move(name), is_folder});
        }
        // An album kept in one file with its cue sheet is added by its
        // sheet, track by track, and not also as one whole file.
        std::set<std::string> by_sheet;
        for (const Item& item : items)
            if (!item.is_folder && HasCueExtension(item.name))
                for (const std::string& audio : SheetAudio(item.path))
                    by_sheet.insert(audio);
        std::erase_if(items, [&](const Item& item) {
            return !item.is_folder && by_sheet.count(item.path.lexically_normal().string()) > 0;
        });
        std::stable_sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
            return order.compare(a.name, b.name) < 0;
        });
        for (const Item& item : items) {
            if (cancelled()) return;
            if (item.is_folder)
                folder(item.path);
            else
                found.push_back(item.path.string());
        }
    }
};

} // namespace

bool HasAudioExtension(const QString& name) {
    static const char* const kExtensions[] = {".mp3", ".wav", ".aac", ".ac3",
                                              ".wma", ".m4a", ".ogg"};
    for (const char* e : kExtensions)
        if (name.endsWith(QLatin1StringView(e), Qt::CaseInsensitive)) return true;
    return false;
}

std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::atomic<bool>* cancel) {
    // The user's own order of names; in the C locale Qt would compare code
    // points, which puts "10" before "2" and "B" before "a", so a neutral
    // collation stands in.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    Walk walk{QCollator(locale), cancel, {}};
    walk.order.setNumericMode(true);
    walk.order.setCaseSensitivity(Qt::CaseInsensitive);
    for (const std::string& p : paths) {
        if (walk.cancelled()) break;
        std::error_code ec;
        // A folder named on its own is entered even through a link.
        if (fs::is_directory(p, ec))
            walk.folder(p);
        else
            walk.found.push_back(p);
    }
    return std::move(walk.found);
}

} // namespace kelvari::playlist
