// The equalizer from the window: "均衡器…" in the picture's menu opens its
// window (one, left open while the player is used); each change is heard at
// once and kept in the settings file once the sliders rest; presets are
// imported from Winamp's and AutoEQ's files, read off the window's thread.
#include "main_window.h"

#include "background_job.h"
#include "equalizer_dialog.h"
#include "lossless_text.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QTimer>

namespace kelvari::app {
namespace {

// A preset file is a few kilobytes; one far larger is none.
constexpr qint64 kLargestPresetFile = 1 << 20;
// How long the window waits for a preset file to be read.
constexpr int kReadWaitMs = 5000;
// Sliders being dragged change many times a second; the settings are
// written once they rest.
constexpr int kSaveSettleMs = 400;

} // namespace

void TForm1::loadEqualizer(const PlayerSettings& settings) {
    equalizer_ = {settings.equalizer, settings.equalizer_preset, settings.equalizer_presets};
    KELVARI_SetEqualizer(equalizer_.settings);
    equalizer_save_.setSingleShot(true);
    equalizer_save_.setInterval(kSaveSettleMs);
    connect(&equalizer_save_, &QTimer::timeout, this, [this] {
        settings_.saveEqualizer(equalizer_.settings, equalizer_.preset);
        settings_.saveEqualizerPresets(equalizer_.own);
    });
}

void TForm1::showEqualizer() {
    if (!equalizer_dialog_) {
        equalizer_dialog_ = new EqualizerDialog(
            this, equalizer_, [this] { return importEqualizerPresets(); },
            [this]() -> QString {
                bool ok = false;
                const QString name = QInputDialog::getText(
                    equalizer_dialog_, QStringLiteral("保存预设"), QStringLiteral("预设名称："),
                    QLineEdit::Normal, QString(), &ok);
                return ok ? name : QString();
            });
        connect(equalizer_dialog_, &EqualizerDialog::changed, this, [this] {
            equalizer_ = equalizer_dialog_->state();
            KELVARI_SetEqualizer(equalizer_.settings);
            equalizer_save_.start();
        });
    }
    equalizer_dialog_->show();
    equalizer_dialog_->raise();
    equalizer_dialog_->activateWindow();
}

std::vector<playback::EqualizerPreset> TForm1::importEqualizerPresets() {
    const QStringList files =
        seams_.dialog->openFiles(equalizer_dialog_, {QStringLiteral("均衡器预设(*.eqf *.q1 *.txt)"),
                                                     QStringLiteral("所有文件(*.*)")});
    std::vector<playback::EqualizerPreset> read;
    for (const QString& path : files) {
        // Read off the window's thread: a share that stopped answering never
        // holds the window.
        backstage::BackgroundJob<std::optional<QByteArray>> job(
            [path]() -> std::optional<QByteArray> {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestPresetFile)
                    return std::nullopt;
                return file.read(kLargestPresetFile + 1);
            });
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        int waited = 0;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (job.finished() || (waited += 10) >= kReadWaitMs) loop.quit();
        });
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        const std::optional<QByteArray> bytes = job.take().value_or(std::nullopt);
        std::vector<playback::EqualizerPreset> found;
        if (bytes) {
            if (auto winamp = playback::ReadWinampPresets(*bytes))
                found = std::move(*winamp);
            else if (auto curve =
                         playback::ReadGraphicEq(*bytes, QFileInfo(path).completeBaseName()))
                found.push_back(std::move(*curve));
        }
        if (found.empty()) {
            // Said once, and nothing is changed.
            seams_.boxes->plain(QStringLiteral("均衡器预设文件已损坏或无法读取，未作任何改动：") +
                                path);
            return {};
        }
        read.insert(read.end(), found.begin(), found.end());
    }
    return read;
}

} // namespace kelvari::app
