// The add command: files chosen in the dialog are measured off the window's
// thread, with a progress dialog when that takes a while, then appended to the
// playlist, which is saved once and shown again; the failures and duplicates
// are reported last.
#include "main_window.h"

#include "lossless_text.h"
#include "measure_files.h"
#include "playlist_line.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QSet>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace kelvari::app {
namespace {

const QStringList kAudioFilters = {
    QStringLiteral("Mp3 文件(*.mp3)"), QStringLiteral("Wav 文件(*.wav)"),
    QStringLiteral("AAC 文件(*.aac)"), QStringLiteral("AC3 文件(*.ac3)"),
    QStringLiteral("Wma 文件(*.wma)"), QStringLiteral("M4a 文件(*.m4a)"),
    QStringLiteral("OGG 文件(*.ogg)"), QStringLiteral("播放列表(*.m3u *.m3u8 *.pls *.xspf)"),
    QStringLiteral("CUE 文件(*.cue)"), QStringLiteral("所有文件(*.*)")};

// How long the measuring may run before the progress dialog shows.
constexpr qint64 kQuietMs = 500;

bool blank(const QString& line) {
    for (QChar c : line)
        if (c.unicode() > 0x20) return false;
    return true;
}

} // namespace

TForm1::Measuring TForm1::waitForMeasuring(MeasureJob& job) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    bool cancelled = false;
    bool quit_here = false; // else the loop was ended from outside: the program ends
    QTimer poll;
    poll.setInterval(20);
    const auto show_progress = [&] {
        // While folders are still being listed, the bar only shows it is busy.
        progress->setMaximum(job.listed() ? job.total() : 0);
        progress->setValue(job.listed() ? job.done() : 0);
    };
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job.finished() || (!progress && clock.elapsed() >= kQuietMs)) {
            quit_here = true;
            loop.quit();
        } else if (progress) {
            show_progress();
        }
    });
    poll.start();
    // At first the timers and painting go on but the user's input waits, as
    // for any short command; a longer one shows its progress and can be cancelled.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.finished()) return Measuring::Finished;
    if (!quit_here) return Measuring::Interrupted;
    quit_here = false;
    progress = std::make_unique<QProgressDialog>(QStringLiteral("正在加入音乐文件…"),
                                                 QStringLiteral("取消"), 0, 0, picture()->window());
    progress->setWindowTitle(kAppTitle);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    show_progress();
    // A cancel ends the wait at once, with the files measured so far: the one
    // being read may take for ever (a share that stopped answering), and the
    // dialog does not come back.
    connect(progress.get(), &QProgressDialog::canceled, &loop, [&] {
        job.cancel();
        cancelled = quit_here = true;
        loop.quit();
    });
    progress->show();
    loop.exec();
    if (job.finished()) return Measuring::Finished;
    if (!quit_here) return Measuring::Interrupted;
    return cancelled ? Measuring::Cancelled : Measuring::Finished;
}

void TForm1::whenNotAdding(std::function<void()> handler) {
    QTimer::singleShot(0, this, [this, handler = std::move(handler)] {
        if (adding_)
            after_add_.push_back(handler);
        else
            runGuarded(handler);
    });
}

void TForm1::Button5Click() {
    BASS_StreamFree(temp);
    temp = 0;
    // Over the picture while it is full screen, where the person looks.
    const QStringList chosen = seams_.dialog->openFiles(picture()->window(), kAudioFilters);
    if (chosen.isEmpty()) return;
    ReportAdd(AddFiles(chosen, false));
}

TForm1::AddResult TForm1::AddFiles(const QStringList& paths, bool expand_folders) {
    AddResult result;

    // The engine gets each path in the file system's encoding, and the line
    // keeps that same path as text, so the two always agree.
    std::vector<std::string> narrow;
    for (const QString& path : paths)
        narrow.push_back(playlist::EncodeFileName(path).toStdString());
    MeasureJob job(std::move(narrow), expand_folders);
    adding_ = true;
    const Measuring measuring = waitForMeasuring(job);
    adding_ = false;
    // The program is ending: the add is given up, and the playlist file stays
    // as it was last saved.
    if (measuring == Measuring::Interrupted) {
        result.abandoned = true;
        return result;
    }
    // What was handed over or dropped meanwhile comes next, once this add is done.
    if (playlist_loaded_ && !pending_files_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            runGuarded([this] { OpenFiles(std::exchange(pending_files_, {})); });
        });
    for (auto& handler : std::exchange(after_add_, {}))
        whenNotAdding(std::move(handler));

    result.failure = QString::fromStdString(job.failure());
    if (job.listed()) {
        result.not_local = job.notLocal();
        for (const std::string& path : job.damaged())
            result.damaged << playlist::DecodeFileName(QByteArray::fromStdString(path));
    }
    settleJoin(); // the numbers below are those of the track heard now
    // What the file holds now, to go back to if the save fails: taken after
    // the measuring, whose event loop may have let a late check of the
    // list's files change the list meanwhile.
    const QStringList before = FileList;
    // A cancelled add keeps the files measured before it, each one whole.
    // The count is read once: a file that finishes after it is not added,
    // and everything added has been checked for duplicates.
    const int done = job.done();
    QSet<QString> measured;
    for (int i = 0; i < done; ++i)
        for (const QString& line : job.result(i).lines)
            measured.insert(line);
    // Which of them the playlist already holds, kept-aside ones included: one
    // pass over the list, where comparing each new line with the whole list
    // would make a big add into a big list take the square of their sizes.
    // Only a line as long as one of them is compared at all.
    QSet<qsizetype> lengths;
    for (const QString& line : measured)
        lengths.insert(line.size());
    QSet<QString> listed;
    const auto look = [&](const QString& line) {
        if (lengths.contains(line.size()) && measured.contains(line)) listed.insert(line);
    };
    for (const QString& line : std::as_const(FileList))
        look(line);
    for (const auto& kept : kept_aside.entries())
        look(kept.line);
    QString first_line;
    for (int i = 0; i < done; ++i) {
        const QStringList& lines = job.result(i).lines;
        if (lines.isEmpty()) ++result.failures;
        for (const QString& line : lines) {
            if (first_line.isEmpty()) first_line = line;
            // Linux file names differ by letter case, so lines compare exactly.
            if (listed.contains(line)) {
                ++result.duplicates;
            } else {
                FileList << line;
                listed.insert(line);
                ++result.added;
            }
        }
    }
    FileList.removeIf(blank);
    commitPlaylist(before);
    if (!first_line.isEmpty()) result.first = int(FileList.indexOf(first_line));
    return result;
}

void TForm1::ReportAdd(const AddResult& result) {
    if (result.abandoned) return;
    if (!result.failure.isEmpty())
        seams_.boxes->plain(QStringLiteral("加入文件时出错，只加入了出错前读出的文件：") +
                            result.failure);
    if (result.failures > 0)
        seams_.boxes->plain(QString::number(result.failures) +
                            QStringLiteral("个文件打开失败，可能是不支持的歌曲格式！"));
    if (result.duplicates > 0)
        seams_.boxes->plain(QString::number(result.duplicates) +
                            QStringLiteral("个文件已存在于播放列表中，不能重复导入！"));
    if (result.not_local > 0)
        seams_.boxes->plain(QString::number(result.not_local) +
                            QStringLiteral("个播放列表条目不是本机文件（如网络地址），已跳过！"));
    if (!result.damaged.isEmpty())
        seams_.boxes->plain(QStringLiteral("播放列表文件已损坏，只导入了能读出的部分：") +
                            result.damaged.join(QStringLiteral("、")));
}

std::optional<TForm1::AddResult> TForm1::OpenFiles(const QStringList& paths, bool report,
                                                   const AddSettled& settled) {
    // Files handed over before the playlist has been read wait for it, so
    // that they join the playlist rather than a list about to be replaced;
    // files handed over while an add is measuring wait for that add.
    if (!playlist_loaded_ || adding_) {
        pending_files_ << paths;
        return std::nullopt;
    }
    AddResult result;
    try {
        result = AddFiles(paths, true);
    } catch (const std::exception& e) {
        if (settled) settled(nullptr, QString::fromLocal8Bit(e.what()));
        throw;
    }
    if (settled) settled(&result, {});
    // The first of them plays, whether it joined the list now or was already
    // there; its row is selected so the view follows it.
    if (result.first >= 0 && OpenEntry(result.first, true, true) == OpenResult::Unusable)
        showMissing(result.first);
    if (report) ReportAdd(result);
    return result;
}

} // namespace kelvari::app
