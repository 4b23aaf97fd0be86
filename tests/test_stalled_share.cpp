// A share that stops answering while the player uses it (stalling_fs, a small
// FUSE file system): neither the window nor the end of the program waits for
// a read that never returns, whether a track is playing from it or the next
// track is being chosen from it.
#include "end_of_program.h"
#include "longest_wait.h"
#include "main_window.h"
#include "stalling_share.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using kelvari::test::entry;
using kelvari::test::fixture;
using kelvari::test::StallingShare;
using kelvari::test::wait_for;
using namespace std::chrono_literals;

namespace {

// The window's budget is 200 ms (measured by the benches); a wait on the
// stuck read itself would never end. Far above the budget, far below that,
// so that a busy machine does not fail the test.
constexpr qint64 kWindowBudgetMs = 1000;

class StalledShare : public kelvari::test::WindowTest {
protected:
    void start(const QStringList& lines) {
        make_window(lines);
        form_->show();
        ASSERT_TRUE(wait_for([&] { return form_->song != 0; }));
    }
    // Every thread the player let go has ended once the share has gone.
    void TearDown() override {
        form_.reset();
        if (share_) share_->end();
        EXPECT_EQ(kelvari::backstage::ThreadsStillOut(std::chrono::milliseconds(5000)), 0);
    }
    std::unique_ptr<StallingShare> share_;
};

TEST_F(StalledShare, AReadThatHangsDuringPlaybackHoldsNeitherNextNorTheQuit) {
    // tone10.wav from the share, whose reads stop answering about two seconds in.
    share_ = std::make_unique<StallingShare>(fixture("tone10.wav"), "share.wav", 44 + 2 * 176400);
    if (!share_->mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
    start({entry(share_->path(), "00:10"), entry(fixture("tone.wav"), "00:03")});
    ASSERT_EQ(form_->Sone_index, 0);
    ASSERT_TRUE(wait_for([&] { return share_->stalled(); }, 10000));

    // Next frees the track whose decoder is stuck in its read.
    kelvari::test::LongestWait wait;
    form_->KivButton4Click();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents();
    EXPECT_LT(wait.ms(), kWindowBudgetMs);
    EXPECT_EQ(form_->Sone_index, 1);
    EXPECT_EQ(BASS_ChannelIsActive(form_->song), BASS_ACTIVE_PLAYING);

    // The quit: the window goes and the audio library ends at once; the
    // stuck decoder is let go and counted by the program's end.
    clock.restart();
    form_.reset();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(kelvari::backstage::ThreadsStillOut(std::chrono::milliseconds(100)), 1);
}

TEST_F(StalledShare, TheNextTrackIsChosenWithoutAskingTheShare) {
    // The next entry lives on a share where even looking the file up hangs;
    // the list's check is told it is there, as it was when the share answered.
    share_ = std::make_unique<StallingShare>(fixture("tone.wav"), "next.wav",
                                             StallingShare::kStallLookUp);
    if (!share_->mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
    presence_ = [](const QString&) { return kelvari::playlist::FilePresence::Present; };
    start({entry(fixture("tone10.wav"), "00:10"), entry(share_->path(), "00:03")});
    form_->SeekToSeconds(7.0);
    // The last seconds of the track: the next one is chosen and its opening
    // starts off the window's thread, where it hangs.
    kelvari::test::LongestWait wait;
    ASSERT_TRUE(wait_for([&] { return form_->preparedIndex() == 1; }));
    ASSERT_TRUE(wait_for([&] { return share_->stalled(); }));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents();
    EXPECT_LT(wait.ms(), kWindowBudgetMs);
    EXPECT_EQ(form_->preparedStream(), 0u);
    form_->KivButton2Click(); // paused before its end, whose advance would look
    clock.restart();
    form_.reset();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(kelvari::backstage::ThreadsStillOut(std::chrono::milliseconds(100)), 1);
}

} // namespace
