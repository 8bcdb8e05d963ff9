// Records a tone from the test server's null-sink monitor through the real
// port and checks the file with Python's wave module.
#include "record/WaveRecord.h"

#include "ChildProcess.h"
#include "TestFiles.h"
#include "ToneCapture.h"
#include "platform/audio/PulseWaveIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace sg::record;
using namespace sg::record::test;

namespace {

// Reads every frame as signed 16-bit, keeps the left samples of each interleaved pair, skips the
// first quarter and counts sign changes: two per cycle, so 6000 changes over 3 s of seg give 1000
// Hz. Prints channels, rate, sample width, frame count, frequency and RMS on one line, in the
// order they are read below.
const char* const kCheckScript = R"(import wave, sys, array, math
w = wave.open(sys.argv[1])
n = w.getnframes()
a = array.array('h', w.readframes(n))
left = a[0::2]
seg = left[len(left) // 4:]
crossings = sum(1 for i in range(1, len(seg)) if (seg[i - 1] < 0) != (seg[i] < 0))
freq = crossings / 2 / (len(seg) / w.getframerate()) if seg else 0
rms = math.sqrt(sum(x * x for x in seg) / len(seg)) if seg else 0
print(w.getnchannels(), w.getframerate(), w.getsampwidth(), n, round(freq), round(rms))
)";

} // namespace

TEST(RecordPulse, RecordsThreeSecondsOfAToneFromTheDefaultInput)
{
    if (!std::getenv("SONGGUO_TEST_PULSE"))
        GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
    TempDir folder;
    const auto tone = folder / "tone.wav";
    // A 10 s stereo 44100 Hz sine of 1000 Hz at -6 dB, the same format the recorder is set to.
    ASSERT_EQ(sg::test::runProgram(
                  {"sox", "-n", "-r", "44100", "-c", "2", tone.string(), "synth", "10", "sine", "1000", "gain", "-6"})
                  .exitCode,
              0);

    // The real PulseAudio port must report at least one device.
    sg::audio::PulseWaveIn system;
    ASSERT_GT(system.deviceCount(), 0u);
    sg::test::ToneCapture input("mic");
    ASSERT_TRUE(input.ok()) << input.error();
    auto player = sg::test::ChildProcess::start({"paplay", tone.string()});
    ASSERT_TRUE(player);
    // The probe confirms the tone reaches the default input before the recorder starts, and is
    // stopped before the recorder opens the port.
    ASSERT_TRUE(input.waitForTone(1000, std::chrono::seconds(10))) << "the tone never reached the input";
    input.stop();

    WaveRecord record(system);
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    ASSERT_TRUE(record.StartRecording()) << "port error " << static_cast<int>(record.Failure().port);
    // The server's stream takes a moment to deliver its first fragment;
    // the 3 s are counted from there.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (record.TakeFrames() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(record.TakeFrames(), 0u) << "no data from the default input";
    std::this_thread::sleep_for(std::chrono::seconds(3)); // the length of the take
    EXPECT_TRUE(record.IsRecording());
    ASSERT_TRUE(record.StopRecording()) << "port error " << static_cast<int>(record.Failure().port);
    const auto take = folder / "take.wav";
    ASSERT_TRUE(record.SaveRecording(take, false));
    // No frame of the take was dropped.
    EXPECT_EQ(record.DroppedFrames(), 0u);

    const sg::test::ProcessResult checked = sg::test::runProgram({"python3", "-c", kCheckScript, take.string()});
    ASSERT_EQ(checked.exitCode, 0) << checked.err;
    std::istringstream result(checked.out);
    int channels = 0, rate = 0, width = 0, frequency = 0, rms = 0;
    long frames = 0;
    result >> channels >> rate >> width >> frames >> frequency >> rms;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(width, 2);
    // 3 s of frames is 132300; the bounds allow half a second either way, 110250 to 154350 frames.
    EXPECT_GE(frames, 44100 * 5 / 2);
    EXPECT_LE(frames, 44100 * 7 / 2);
    // Counting zero crossings is allowed 20 Hz of error.
    EXPECT_NEAR(frequency, 1000, 20);
    EXPECT_GT(rms, 3000); // a -6 dBFS sine has an RMS near 11600
}
