// The media player with the test server: a wav and an ogg file reach the
// output. A binary of its own, labelled "pulse".
#include "ShellTestEnv.h"
#include "ToneCapture.h"
#include "platform/shell/MediaPlay.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace sg::shell {
namespace {

using sg::test::ToneCapture;
using test::writeToneWav;
using test::writeToneWithSox;

// Of the one-second tone, at least this many 100 ms blocks must be heard.
constexpr int kExpectedBlocks = 5;

// Runs the event loop for `ms` milliseconds.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
        EXPECT_TRUE(player.hasAudioOutput());
        EXPECT_TRUE(player.Open(file));
        EXPECT_TRUE(player.Play());
        for (int i = 0; i < 100 && player.IsPlaying(); ++i) {
            spin(50);
        }
        // The sink's last pieces reach the capture a moment later.
        for (int i = 0; i < 40 && ToneCapture::toneBlocks(capture.samples(), 1000) < kExpectedBlocks; ++i) {
            spin(50);
        }
        capture.stop();
        return ToneCapture::toneBlocks(capture.samples(), 1000);
    }

    QTemporaryDir dir_;
};

TEST_F(MediaPlayOutput, PlaysAWavFile)
{
    writeToneWav(dir_.filePath("tone.wav"), 1.0);
    EXPECT_GE(toneBlocksPlayed(dir_.filePath("tone.wav")), kExpectedBlocks);
}

TEST_F(MediaPlayOutput, PlaysAnOggFile)
{
    const QString ogg = dir_.filePath("tone.ogg");
    writeToneWithSox(ogg, "1");
    EXPECT_GE(toneBlocksPlayed(ogg), kExpectedBlocks);
}

} // namespace
} // namespace sg::shell
