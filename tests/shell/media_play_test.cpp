// The media player component: what Open accepts (what reaches the output is
// in media_play_output_test.cpp).

#include "ShellTestEnv.h"
#include "platform/shell/MediaPlay.h"

#include <gtest/gtest.h>

namespace sg::shell {
namespace {

using test::writeAll;
using test::writeToneWav;
using test::writeToneWithSox;

// Every file holds 0.3 s of the tone. The ogg, flac and mp3 files come from sox, so this test
// needs sox to write those formats. A file named .wav that holds 4000 bytes of 'a' must be
// refused, so Open judges the content and not the extension.
TEST(MediaPlay, OpenTable)
{
    QTemporaryDir dir;
    writeToneWav(dir.filePath("tone.wav"), 0.3);
    for (const char* name : {"tone.ogg", "tone.flac", "tone.mp3"}) {
        writeToneWithSox(dir.filePath(name), "0.3");
    }
    writeAll(dir.filePath("text.wav"), QByteArray(4000, 'a'));
    QDir().mkpath(dir.filePath("folder.wav"));
    const struct {
        const char* name;
        QString path;
        bool ok;
    } cases[] = {
        {"a wav file", dir.filePath("tone.wav"), true},         {"an ogg file", dir.filePath("tone.ogg"), true},
        {"a flac file", dir.filePath("tone.flac"), true},       {"an mp3 file", dir.filePath("tone.mp3"), true},
        {"a missing file", dir.filePath("missing.wav"), false}, {"text named .wav", dir.filePath("text.wav"), false},
        {"a folder", dir.filePath("folder.wav"), false},        {"empty path", "", false},
    };
    // The constructor's argument becomes the object name. One player serves all cases in order, so
    // a failing Open must also leave it closed with an empty FileName, even straight after a case
    // that succeeded.
    MediaPlay player("媒体播放1");
    EXPECT_EQ(player.objectName(), "媒体播放1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player.Open(c.path), c.ok);
        EXPECT_EQ(player.IsOpen(), c.ok);
        EXPECT_EQ(player.FileName(), c.ok ? c.path : QString());
    }
}

// A second Open replaces the first. A failed Open then leaves nothing open rather than keeping
// b.wav, so Play and Stop both return false. Close on a closed player keeps it closed.
TEST(MediaPlay, OpenClosesWhatWasOpen)
{
    QTemporaryDir dir;
    writeToneWav(dir.filePath("a.wav"), 0.2);
    writeToneWav(dir.filePath("b.wav"), 0.2);
    MediaPlay player;
    ASSERT_TRUE(player.Open(dir.filePath("a.wav")));
    ASSERT_TRUE(player.Open(dir.filePath("b.wav")));
    EXPECT_EQ(player.FileName(), dir.filePath("b.wav"));
    EXPECT_FALSE(player.Open(dir.filePath("missing.wav")));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Stop());
    player.Close();
    EXPECT_FALSE(player.IsOpen());
}

// With no audio server the framework would "play" into nothing; Play says so.
TEST(MediaPlay, PlayWithoutAudioOutputIsFalse)
{
    // This test runs only where there is no audio output. Open still succeeds then, so a file can
    // be open while Play refuses.
    MediaPlay player;
    if (player.hasAudioOutput()) {
        GTEST_SKIP() << "an audio output exists here";
    }
    QTemporaryDir dir;
    writeToneWav(dir.filePath("tone.wav"), 0.2);
    ASSERT_TRUE(player.Open(dir.filePath("tone.wav")));
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
} // namespace sg::shell
