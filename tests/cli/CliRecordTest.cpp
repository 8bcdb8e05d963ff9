#include "CliRun.h"
#include "WavHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace sg::cli::test {
namespace {

using sg::test::readWavHeader;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The length the driver reports in "Saved FILE (N s, ...)", -1 without one.
double reportedSeconds(const std::string& out)
{
    const std::size_t line = out.find("Saved ");
    const std::size_t open = line == std::string::npos ? line : out.find(" (", line);
    return open == std::string::npos ? -1 : std::strtod(out.c_str() + open + 2, nullptr);
}

// The frames of the canonical 16-bit WAV at `path` where its first channel
// leaves the sine of `frequency`: a pure sine keeps x[n-1] + x[n+1] equal to
// 2 cos(w) x[n] but for rounding, so a gap, a repeated or an added block
// breaks it where it begins.
std::size_t sineBreaks(const std::string& path, double frequency, int channels, int rate)
{
    const std::string bytes = contents(path);
    std::vector<double> x;
    for (std::size_t at = 44; at + 2 * channels <= bytes.size(); at += 2 * static_cast<std::size_t>(channels))
        x.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                              static_cast<unsigned char>(bytes[at + 1]) << 8));
    const double twoCos = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    std::size_t breaks = 0;
    for (std::size_t n = 1; n + 1 < x.size(); ++n)
        breaks += std::abs(x[n - 1] + x[n + 1] - twoCos * x[n]) > 6.0;
    return breaks;
}

class CliRecordStop : public ::testing::TestWithParam<int> {};

TEST_P(CliRecordStop, SignalAfterOneSecondKeepsEveryFrameTakenIn)
{
    TempDir dir;
    const std::string path = dir.file("take.wav");
    const TestHome home;
    const SignalledTake take = recordUntilSignal(path, home, std::chrono::seconds(1), GetParam());
    ASSERT_TRUE(take.started) << "the recording never started: " << take.result.err;
    ASSERT_GE(take.durableSeconds, 1.0) << "the file never announced a second of sound";
    const ProcessResult& r = take.result;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string error;
    const auto wav = readWavHeader(path, error);
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->sampleRate, 44100);
    EXPECT_EQ(wav->bitsPerSample, 16);
    // What was written before the signal stays, the part not yet synced is
    // added, and no frame comes from nowhere.
    EXPECT_GE(wav->seconds(), take.durableSeconds);
    EXPECT_LE(wav->seconds(), take.secondsRunning);
    EXPECT_NEAR(wav->seconds(), reportedSeconds(r.out), 0.0051) << "says how long, and the file holds it: " << r.out;
    EXPECT_NE(r.out.find(path), std::string::npos) << "says where it saved: " << r.out;
    EXPECT_EQ(dir.entries().size(), 1u) << "nothing but the take is left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliRecordStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& info) {
    return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
});

TEST(CliRecord, SecondsAndFormatAreKept)
{
    TempDir dir;
    const std::string path = dir.file("short.wav");
    const ProcessResult r = runCli({"record", path, "--seconds", "0.5", "--format", "1,8000,8", "--input", "sine:440"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string error;
    const auto wav = readWavHeader(path, error);
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->sampleRate, 8000);
    EXPECT_EQ(wav->bitsPerSample, 8);
    EXPECT_NEAR(wav->seconds(), 0.5, 0.25);
}

TEST(CliRecord, RefusesToOverwriteWithoutForce)
{
    TempDir dir;
    const std::string path = dir.file("old.wav");
    writeFile(path, "keep me");
    const ProcessResult refused = runCli({"record", path, "--seconds", "0.2", "--input", "sine:440"});
    EXPECT_EQ(refused.exitCode, 73) << refused.err;
    EXPECT_EQ(lineCount(refused.err), 1u) << refused.err;
    EXPECT_EQ(contents(path), "keep me");
    EXPECT_EQ(dir.entries().size(), 1u);

    const ProcessResult forced = runCli({"record", path, "--seconds", "0.2", "--force", "--input", "sine:440"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    std::string error;
    EXPECT_TRUE(readWavHeader(path, error)) << error;
    EXPECT_EQ(dir.entries().size(), 1u);
}

TEST(CliRecord, UncreatablePathsFailBeforeRecording)
{
    TempDir dir;
    writeFile(dir.file("plain"), "");
    for (const std::string& path : {dir.file("missing/take.wav"), dir.file("plain/take.wav"), dir.path().string()}) {
        const ProcessResult r = runCli({"record", path, "--seconds", "5", "--input", "sine:440"});
        EXPECT_EQ(r.exitCode, 73) << path << ": " << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.find("Recording"), std::string::npos) << "fails before recording: " << r.err;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain"}) << "no partial file left behind";
}

TEST(CliRecord, NoDeviceLeavesNoFile)
{
    TempDir dir;
    const ProcessResult r =
        runCli({"record", dir.file("x.wav"), "--seconds", "1", "--device", "4", "--input", "sine:440"});
    EXPECT_EQ(r.exitCode, 69) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_TRUE(dir.entries().empty());
}

// The device vanishes 2 s after its open. The take is judged by what the
// test saw: every frame the file announced before the driver ended is kept,
// and the take holds no more sound than the simulated input, which runs in
// real time, had given when the driver said the input was lost.
TEST(CliRecord, DeviceLossKeepsWhatWasCapturedAndSaysSo)
{
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    const TestHome home;
    const std::string path = dir.file("take.wav");
    const auto begun = Clock::now();
    auto process = startCli({"record", path, "--seconds", "30", "--input", "sine:440,lose-after=2"}, home);
    ASSERT_TRUE(process);
    double announced = 0;
    std::optional<double> lostBy;
    while (!lostBy) {
        announced = std::max(announced, sg::test::announcedSeconds(path));
        if (process->err().find("was lost") != std::string::npos)
            lostBy = std::chrono::duration<double>(Clock::now() - begun).count();
        else if (Clock::now() - begun > std::chrono::seconds(60))
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const ProcessResult r = process->wait();
    ASSERT_TRUE(lostBy) << "the loss was never said: " << r.err;
    EXPECT_EQ(r.exitCode, 69) << r.out << r.err;
    std::string error;
    const auto wav = readWavHeader(path, error);
    ASSERT_TRUE(wav) << error;
    EXPECT_GT(announced, 0.0) << "the file never announced any sound before the loss";
    EXPECT_GE(wav->seconds(), announced) << "the take up to the loss is kept";
    EXPECT_LE(wav->seconds(), *lostBy) << "nothing is added after the loss";
    EXPECT_EQ(sineBreaks(path, 440, wav->channels, wav->sampleRate), 0u) << "the take is the input's, to its end";
    EXPECT_NE(r.out.find(path), std::string::npos) << r.out;
}

} // namespace
} // namespace sg::cli::test
