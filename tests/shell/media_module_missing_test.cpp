// The media player when its module is not beside the program (a broken
// installation): nothing opens or plays, and nothing crashes.

#include "ShellTestEnv.h"
#include "platform/shell/MediaPlay.h"

#include <gtest/gtest.h>

namespace sg::shell {
namespace {

TEST(MediaPlayWithoutItsModule, OpensAndPlaysNothing)
{
    QTemporaryDir dir;
    test::writeToneWav(dir.filePath("tone.wav"), 0.2);
    MediaPlay player;
    for (int attempt = 0; attempt < 2; ++attempt) { // the failed load is not retried into a crash
        EXPECT_FALSE(player.Open(dir.filePath("tone.wav")));
        EXPECT_FALSE(player.IsOpen());
        EXPECT_FALSE(player.Play());
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_FALSE(player.Stop());
        EXPECT_TRUE(player.FileName().isEmpty());
        EXPECT_FALSE(player.hasAudioOutput());
    }
    player.Close();
}

} // namespace
} // namespace sg::shell
