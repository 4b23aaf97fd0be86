// The add command: files chosen in the dialog are measured off the window's
// thread, with a progress dialog when that takes a while, then appended to the
// playlist, which is saved once and shown again; the failures and duplicates
// are reported last.
#include "main_window.h"

#include "duration_text.h"
#include "lossless_text.h"
#include "measure_files.h"
#include "playlist_line.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelvari::app {
namespace {

const QStringList kAudioFilters = {
    QStringLiteral("Mp3 文件(*.mp3)"), QStringLiteral("Wav 文件(*.wav)"),
    QStringLiteral("AAC 文件(*.aac)"), QStringLiteral("AC3 文件(*.ac3)"),
    QStringLiteral("Wma 文件(*.wma)"), QStringLiteral("M4a 文件(*.m4a)"),
    QStringLiteral("OGG 文件(*.ogg)"), QStringLiteral("所有文件(*.*)")};

// How long the measuring may run before the progress dialog shows.
constexpr qint64 kQuietMs = 500;

bool blank(const QString& line) {
    for (QChar c : line)
        if (c.unicode() > 0x20) return false;
    return true;
}

} // namespace

void TForm1::waitForMeasuring(MeasureJob& job) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job.finished() || (!progress && clock.elapsed() >= kQuietMs)) loop.quit();
        if (progress) progress->setValue(job.done());
    });
    poll.start();
    // At first the timers and painting go on but the user's input waits, as
    // for any short command; a longer one shows its progress and can be cancelled.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.finished()) return;
    progress = std::make_unique<QProgressDialog>(QStringLiteral("正在加入音乐文件…"),
                                                 QStringLiteral("取消"), 0, job.total(), this);
    progress->setWindowTitle(kAppTitle);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setValue(job.done());
    connect(progress.get(), &QProgressDialog::canceled, &loop, [&] { job.cancel(); });
    progress->show();
    loop.exec();
}

void TForm1::Button5Click() {
    BASS_StreamFree(temp);
    temp = 0;
    const QStringList chosen = seams_.dialog->openFiles(this, kAudioFilters);
    if (chosen.isEmpty()) return;
    const QStringList before = FileList;
    int failures = 0;
    int duplicates = 0;

    QStringList paths;
    std::vector<std::string> narrow;
    for (const QString& file : chosen) {
        // The engine gets the path in the file system's encoding, and the line
        // keeps that same path as text, so the two always agree.
        const QByteArray bytes = playlist::EncodeFileName(file);
        const QString path = playlist::DecodeFileName(bytes);
        // A name with a line break could not live in a playlist line.
        if (path.contains(u'\n') || path.contains(u'\r')) {
            ++failures;
            continue;
        }
        paths << path;
        narrow.push_back(bytes.toStdString());
    }
    MeasureJob job(std::move(narrow));
    waitForMeasuring(job);

    // A cancelled add keeps the files measured before it, each one whole.
    for (int i = 0; i < job.done(); ++i) {
        const Measured& m = job.result(i);
        if (!m.opened) {
            ++failures;
            continue;
        }
        const QString& path = paths[i];
        const QString line = playlist::MakePlaylistLine(
            playlist::FileNameOf(path),
            playlist::DurationToStr(std::int64_t(std::max(0.0, std::trunc(m.seconds)))), path);
        // Linux file names differ by letter case, so lines compare exactly.
        if (FileList.contains(line, Qt::CaseSensitive))
            ++duplicates;
        else
            FileList << line;
    }
    for (qsizetype i = FileList.size() - 1; i >= 0; --i)
        if (blank(FileList[i])) FileList.removeAt(i);
    commitPlaylist(before);
    if (failures > 0)
        seams_.boxes->plain(QString::number(failures) +
                            QStringLiteral("个文件打开失败，可能是不支持的歌曲格式！"));
    if (duplicates > 0)
        seams_.boxes->plain(QString::number(duplicates) +
                            QStringLiteral("个文件已存在于播放列表中，不能重复导入！"));
}

} // namespace kelvari::app
