// Records a tone from the test server's null-sink monitor through the real
// port and checks the file with Python's wave module.
#include "record/WaveRecord.h"

#include "TestFiles.h"
#include "platform/audio/PulseWaveIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace sg::record;
using namespace sg::record::test;

namespace {

// A child process ended by its pid when the test is done.
class Child {
public:
    explicit Child(std::vector<std::string> argv)
    {
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (::posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
            pid_ = -1;
    }
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    [[nodiscard]] bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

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
    TempFolder folder;
    const auto tone = folder / "tone.wav";
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 '" + tone.string() + "' synth 10 sine 1000 gain -6").c_str()), 0);

    sg::audio::PulseWaveIn system;
    ASSERT_GT(system.deviceCount(), 0u);
    Child player({"paplay", tone.string()});
    ASSERT_TRUE(player.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    WaveRecord record(system);
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    ASSERT_TRUE(record.StartRecording()) << record.LastError();
    // The server's stream takes a moment to deliver its first fragment;
    // the 3 s are counted from there.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (record.TakeFrames() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(record.TakeFrames(), 0u) << "no data from the default input";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(record.IsRecording());
    ASSERT_TRUE(record.StopRecording()) << record.LastError();
    const auto take = folder / "take.wav";
    ASSERT_TRUE(record.SaveRecording(take, false));
    EXPECT_EQ(record.DroppedFrames(), 0u);

    {
        std::ofstream script(folder / "check.py");
        script << kCheckScript;
    }
    const auto out = folder / "out.txt";
    ASSERT_EQ(std::system(
                  ("python3 '" + (folder / "check.py").string() + "' '" + take.string() + "' > '" + out.string() + "'")
                      .c_str()),
              0);
    std::ifstream result(out);
    int channels = 0, rate = 0, width = 0, frequency = 0, rms = 0;
    long frames = 0;
    result >> channels >> rate >> width >> frames >> frequency >> rms;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(width, 2);
    EXPECT_GE(frames, 44100 * 5 / 2);
    EXPECT_LE(frames, 44100 * 7 / 2);
    EXPECT_NEAR(frequency, 1000, 20);
    EXPECT_GT(rms, 3000); // a -6 dBFS sine has an RMS near 11600
}
