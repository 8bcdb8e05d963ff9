// The media player component: what Open accepts, and with the test server
// that a wav and an ogg file reach the output.

#include "ChildProcess.h"
#include "ShellTestEnv.h"
#include "TestWav.h"
#include "ToneCapture.h"
#include "platform/shell/MediaPlay.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace sg::shell {
namespace {

using sg::test::ToneCapture;
using test::writeAll;

const audio::PcmFormat kStereoCd{2, 44100, 16};

void writeToneWav(const QString& path, double seconds)
{
    sg::test::writeBytes(path.toStdString(),
                         sg::test::wavFile(kStereoCd, sg::test::sineFrames(kStereoCd, 1000, seconds)));
}

// Runs the event loop for `ms` milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Writes a short 1 kHz tone with sox, in the format the name's extension says.
void writeToneWithSox(const QString& path, const char* seconds)
{
    ASSERT_EQ(sg::test::runProgram({"sox", "-n", "-r", "44100", "-c", "2", path.toStdString(), "synth", seconds, "sine",
                                    "1000", "gain", "-6"})
                  .exitCode,
              0);
}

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
    MediaPlay player("媒体播放1");
    EXPECT_EQ(player.objectName(), "媒体播放1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player.Open(c.path), c.ok);
        EXPECT_EQ(player.IsOpen(), c.ok);
        EXPECT_EQ(player.FileName(), c.ok ? c.path : QString());
    }
}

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
    if (MediaPlay::hasAudioOutput()) {
        GTEST_SKIP() << "an audio output exists here";
    }
    QTemporaryDir dir;
    writeToneWav(dir.filePath("tone.wav"), 0.2);
    MediaPlay player;
    ASSERT_TRUE(player.Open(dir.filePath("tone.wav")));
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.IsPlaying());
}

class MediaPlayOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE")) {
            GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
        }
    }

    // Plays `file` and reports how many 100 ms blocks of the 1 kHz tone reached
    // the sink; waits until the tone has played (the limit only guards a hang).
    static int toneBlocksPlayed(const QString& file)
    {
        ToneCapture capture;
        EXPECT_TRUE(capture.ok()) << capture.error();
        EXPECT_TRUE(capture.waitUntilSteady(std::chrono::seconds(5)));
        MediaPlay player;
        EXPECT_TRUE(MediaPlay::hasAudioOutput());
        EXPECT_TRUE(player.Open(file));
        EXPECT_TRUE(player.Play());
        for (int i = 0; i < 100 && player.IsPlaying(); ++i) {
            spin(50);
        }
        spin(300); // the sink's last pieces
        capture.stop();
        return ToneCapture::toneBlocks(capture.samples(), 1000);
    }

    QTemporaryDir dir_;
};

TEST_F(MediaPlayOutput, PlaysAWavFile)
{
    writeToneWav(dir_.filePath("tone.wav"), 1.0);
    EXPECT_GE(toneBlocksPlayed(dir_.filePath("tone.wav")), 5);
}

TEST_F(MediaPlayOutput, PlaysAnOggFile)
{
    const QString ogg = dir_.filePath("tone.ogg");
    writeToneWithSox(ogg, "1");
    EXPECT_GE(toneBlocksPlayed(ogg), 5);
}

} // namespace
} // namespace sg::shell
