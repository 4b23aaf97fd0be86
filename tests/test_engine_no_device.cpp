// With no output device the engine does not start, and every stream call then
// fails quietly.
#include "audio_library.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(EngineWithoutDevice, InitFailsAndStreamsFailQuietly) {
    EXPECT_EQ(BASS_Init(-1, 44100, 0, nullptr, nullptr), 0);
    const auto path = kelvari::test::fixture("tone.wav");
    EXPECT_EQ(BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0), 0u);
    EXPECT_FALSE(BASS_StreamFree(0));
    EXPECT_FALSE(BASS_ChannelPlay(1234, 0));
    EXPECT_EQ(BASS_ChannelIsActive(1234), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_Free());
}
