// The terminal commands against the test audio server (scripts/test-servers.sh):
// null sink "nullsink", remap source "mic" of its monitor as default input.
#include "CliRun.h"
#include "ServerControl.h"
#include "SinkTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

namespace sg::cli::test {
namespace {

// The loudest sample of a capture of `mic` by parec lasting `length`; -1
// when it heard nothing.
int parecPeak(std::chrono::milliseconds length)
{
    auto parec = ChildProcess::start(
        {"parec", "--raw", "--latency-msec=20", "--device=mic", "--format=s16le", "--channels=1", "--rate=44100"});
    if (!parec)
        return -1;
    std::this_thread::sleep_for(length);
    parec->signal(SIGINT); // parec writes out what it holds when interrupted
    const ProcessResult r = parec->wait(std::chrono::seconds(5));
    if (r.out.size() < 2)
        return -1;
    int peak = 0;
    for (std::size_t i = 0; i + 1 < r.out.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(r.out[i]) |
                                                      (static_cast<unsigned char>(r.out[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// Captures by parec until one's peak satisfies `heard`; false after ten tries.
// A capture that came back empty (parec was still connecting on a busy
// machine) is followed by a longer one.
bool parecHearsWithin10Tries(bool (*heard)(int peak))
{
    std::chrono::milliseconds length(300);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int peak = parecPeak(length);
        if (heard(peak))
            return true;
        if (peak < 0)
            length += std::chrono::milliseconds(300);
    }
    return false;
}

// The number after "name": in a one-line JSON object; NaN when missing.
double jsonNumber(const std::string& json, const std::string& name)
{
    const auto at = json.find("\"" + name + "\":");
    return at == std::string::npos ? std::nan("") : std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

bool isSilence(int peak)
{
    return peak >= 0 && peak <= 328; // -40 dBFS
}

bool isTheTone(int peak)
{
    return peak > 8192; // -12 dBFS: the -6 dBFS tone has arrived
}

TEST(CliPulse, DevicesListTheDefaultInput)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    const ProcessResult r = runCli({"devices"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("0 (default) ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("name: mic\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("formats: channels 1,2; rates 8000,11025,22050,44100; bits 8,16"), std::string::npos) << r.out;
}

TEST(CliPulse, CheckHearsAToneOnTheSinkMonitor)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    const SinkTone tone(10, {"sine", "1000", "gain", "-6"}); // 1 kHz at -6 dBFS
    ASSERT_TRUE(tone.started());
    ASSERT_TRUE(parecHearsWithin10Tries(isTheTone)) << "the tone never reached the input";
    const ProcessResult r = runCli({"check", "--seconds", "2", "--json", "--device", "mic"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\"verdict\":\"signal\""), std::string::npos) << r.out;
    // The RMS is the tone's level. The peak may stand up to 1.3 dB above the
    // tone's: PipeWire's resampler, started again when a stream joins the
    // graph, rings for a few samples (parec hears it too).
    EXPECT_NEAR(jsonNumber(r.out, "rms_dbfs"), -9.03, 0.5) << r.out;
    const double peak = jsonNumber(r.out, "peak_dbfs");
    EXPECT_GE(peak, -6.5) << r.out;
    EXPECT_LE(peak, -4.5) << r.out;
    // At least two seconds of sound, counted in frames, not in wall time (a
    // busy machine delivers the last buffers late and whole).
    const double frames = jsonNumber(r.out, "frames");
    const double rate = jsonNumber(r.out, "sample_rate");
    ASSERT_GT(rate, 0) << r.out;
    EXPECT_GE(frames, 2 * rate) << "two seconds of sound heard: " << r.out;
    EXPECT_NEAR(jsonNumber(r.out, "seconds"), frames / rate, 0.001) << r.out;
}

TEST(CliPulse, CheckWithoutSoundIsSilent)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    // PipeWire's remap source hands the first stream opened after a sound
    // stopped some milliseconds of that sound (parec gets them too): captures
    // by parec take them until one hears silence, so that check measures the
    // silent input, not what an earlier test played.
    ASSERT_TRUE(parecHearsWithin10Tries(isSilence)) << "the input never fell silent";
    const ProcessResult r = runCli({"check", "--seconds", "1"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("verdict: silent"), std::string::npos) << r.out;
}

} // namespace
} // namespace sg::cli::test
