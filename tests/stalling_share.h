// A share that stops answering, for the tests: stalling_fs (a small FUSE
// file system) serves one file in a folder of the test's own, and every read
// past a point (or, asked so, every look-up of the file) waits until the
// share is ended, as on a network mount whose server went away. Ending it
// makes those reads fail, so that whatever waited on them ends too.
#pragma once

#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace kelvari::test {

class StallingShare {
public:
    static constexpr long long kStallLookUp = -1;

    // Serves `source` as `name` in a new folder; reads past `stall_at` bytes
    // wait (kStallLookUp: looking the file up waits).
    StallingShare(const std::string& source, const std::string& name, long long stall_at)
        : folder_(dir_.file("share")), path_(folder_ + "/" + name), log_(dir_.file("share.log")) {
        ::mkdir(folder_.c_str(), 0755);
        server_.setStandardErrorFile(QString::fromStdString(log_));
        server_.start(QStringLiteral(KELVARI_STALLING_FS),
                      {QString::fromStdString(source), QString::fromStdString(name),
                       QString::number(stall_at), QString::fromStdString(folder_)});
        if (!server_.waitForStarted(5000)) return;
        // Mounted once the folder is no longer the plain one it was.
        struct stat plain {};
        ::stat(dir_.file("").c_str(), &plain);
        mounted_ = wait_until(
            [&] {
                struct stat st {};
                return ::stat(folder_.c_str(), &st) == 0 && st.st_dev != plain.st_dev;
            },
            std::chrono::seconds(5));
    }
    ~StallingShare() { end(); }
    StallingShare(const StallingShare&) = delete;
    StallingShare& operator=(const StallingShare&) = delete;

    // False where FUSE cannot be used (no /dev/fuse, no right to mount).
    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }
    // Something has reached the point where the share stops answering.
    bool stalled() const {
        QFile log(QString::fromStdString(log_));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("stalled");
    }
    // The share goes: what waited on it fails now.
    void end() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(5000);
            if (server_.state() != QProcess::NotRunning) server_.kill();
            server_.waitForFinished(5000);
        }
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
    }

private:
    TempDir dir_;
    std::string folder_, path_, log_;
    QProcess server_;
    bool mounted_ = false;
};

} // namespace kelvari::test
