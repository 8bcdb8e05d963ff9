// The terminal commands against the test audio server (scripts/test-servers.sh):
// null sink "nullsink", remap source "mic" of its monitor as default input.
#include "CliProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace sg::cli::test {
namespace {

bool pulseServerGiven()
{
    const char* flag = std::getenv("SONGGUO_TEST_PULSE");
    return flag && *flag;
}

// A 1 kHz tone at -6 dBFS played into the default sink, in its own process
// group so that the shell and both pipeline members end together. Stereo at
// the sink's rate, so the server neither remixes nor resamples it.
class Tone {
public:
    explicit Tone(int seconds)
    {
        std::vector<std::string> args{"/bin/sh", "-c",
                                      "sox -q -n -c 2 -r 44100 -b 16 -t wav - synth " + std::to_string(seconds) +
                                          " sine 1000 gain -6 | paplay"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~Tone()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM); // the group this tone started
            waitpid(pid_, nullptr, 0);
        }
    }
    [[nodiscard]] bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

TEST(CliPulse, DevicesListTheDefaultInput)
{
    if (!pulseServerGiven())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    const ProcessResult r = runCli({"devices"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("0 (default) ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("name: mic\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("formats: channels 1,2; rates 8000,11025,22050,44100; bits 8,16"), std::string::npos) << r.out;
}

TEST(CliPulse, CheckHearsAToneOnTheSinkMonitor)
{
    if (!pulseServerGiven())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    Tone tone(10);
    ASSERT_TRUE(tone.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ProcessResult r = runCli({"check", "--seconds", "2", "--json", "--device", "mic"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\"verdict\":\"signal\""), std::string::npos) << r.out;
    const auto at = r.out.find("\"peak_dbfs\":");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_NEAR(std::strtod(r.out.c_str() + at + 12, nullptr), -6.0, 0.5) << r.out;
    EXPECT_NE(r.out.find("\"seconds\":2.0"), std::string::npos) << "two seconds of sound heard: " << r.out;
}

// True when a short capture of `mic` by parec holds no sample above -40 dBFS.
bool parecHearsSilence()
{
    Process parec("/bin/sh",
                  {"-c", "exec parec --raw --latency-msec=20 --device=mic --format=s16le --channels=1 --rate=44100"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    parec.signal(SIGINT); // parec writes out what it holds when interrupted
    const ProcessResult r = parec.wait(std::chrono::seconds(5));
    if (r.out.size() < 2)
        return false;
    for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[i]) |
                                                      (static_cast<unsigned char>(r.out[i + 1]) << 8));
        if (std::abs(sample) > 328)
            return false;
    }
    return true;
}

TEST(CliPulse, CheckWithoutSoundIsSilent)
{
    if (!pulseServerGiven())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    // PipeWire's remap source hands the first stream opened after a sound
    // stopped some milliseconds of that sound (parec gets them too): captures
    // by parec take them until one hears silence, so that check measures the
    // silent input, not what an earlier test played.
    bool drained = false;
    for (int attempt = 0; attempt < 10 && !drained; ++attempt)
        drained = parecHearsSilence();
    ASSERT_TRUE(drained) << "the input never fell silent";
    const ProcessResult r = runCli({"check", "--seconds", "1"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("verdict: silent"), std::string::npos) << r.out;
}

} // namespace
} // namespace sg::cli::test
