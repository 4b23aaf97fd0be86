// Cue sheets: the table of contents ripping software writes beside a whole
// album kept in one audio file (album.flac with album.cue), or into the file
// itself. A sheet names its audio files (FILE), and in each the tracks
// (TRACK) with where they start (INDEX 01) in CD frames of 1/75 second.
//
// Sheets are read tolerantly, as people's are written: keywords in any case,
// quoted or bare values, any line ends, no final newline, a byte-order mark,
// comments and commands nobody reads. Their text is UTF-8 or, when it is not,
// in the legacy encoding it was written in (legacy_text.h); the names of
// files are kept as bytes too, so that a name written in GBK is found on a
// disk that holds it in GBK.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace kelvari::playlist {

// CD frames a second, and output samples a frame at 44 100 Hz.
inline constexpr int kCueFramesPerSecond = 75;
inline constexpr int kSamplesPerCueFrame = 588;

struct CueFile {
    QByteArray bytes; // the name as the sheet holds it
    QString name;     // the same, as text
};

struct CueTrack {
    int number = 0; // as the sheet numbers it
    QString title;
    QString performer;
    int file = 0;           // which of the sheet's files it is in
    std::int64_t start = 0; // INDEX 01, in frames from its file's start
    std::int64_t end = -1;  // the next track's INDEX 01 in that file; -1: the file's end
};

struct CueSheet {
    QString title;     // the album's
    QString performer; // the album's, for tracks that name none
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks; // in the sheet's order; only those that can be played
    // Something in it could not be read (a track without INDEX 01 or before
    // any FILE, indexes out of order, a time that is no time): the tracks
    // that could are there.
    bool damaged = false;
    const char* encoding = "UTF-8"; // what its text was read as
};

// The sheet `bytes` hold. A track's pregap (INDEX 00) is part of the track
// before it, as a CD player plays it: each track runs from its INDEX 01 to
// the next one's in the same file.
CueSheet ParseCueSheet(const QByteArray& bytes);

// "MM:SS:FF" (minutes may run past 99) in frames; -1 when it is not that.
std::int64_t ParseCueTime(const QByteArray& text);

// Whether `name` ends in .cue, in any letter case.
bool HasCueExtension(const QString& name);

} // namespace kelvari::playlist
