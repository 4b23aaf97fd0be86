// Start-up without a sound device: the message, then the normal window.
#include "main_window.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

TEST(MainWindowWithoutDevice, InitErrorIsShownAndTheWindowIsBuilt) {
    kelvari::test::RecordingBoxes boxes;
    kelvari::app::TForm1 w({&boxes, BASS_GetVersion, kelvari::test::PrivatePlaylistPath});
    EXPECT_EQ(boxes.shown, (std::vector<std::pair<QString, QString>>{{"plain", "初始化错误"}}));
    EXPECT_EQ(w.size(), QSize(757, 585));
    w.show();
    EXPECT_TRUE(w.isVisible());
}
