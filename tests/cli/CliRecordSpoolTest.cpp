// The terminal recorder writes FILE while it records: what a kill, a full
// disk or a closed terminal leaves behind.
#include "CliRun.h"
#include "SndfileInfo.h"
#include "WavHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/mount.h>

namespace sg::cli::test {
namespace {

// Frames of `path` as Python's wave module reads them; -1 when it refuses.
long pythonWaveFrames(const std::string& path)
{
    const ProcessResult r =
        sg::test::runProgram({"python3", "-c", "import wave,sys; print(wave.open(sys.argv[1]).getnframes())", path});
    return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1;
}

// Frames of `path` by its header, checked against the file's size and pad byte.
std::uint64_t fileFrames(const std::string& path, unsigned frameBytes)
{
    std::string error;
    const auto wav = sg::test::readWavHeader(path, error);
    EXPECT_TRUE(wav) << error;
    return wav ? wav->dataBytes / frameBytes : 0;
}

TEST(CliRecordSpool, KillNineLeavesAWavHoldingAllThatWasSynced)
{
    TempDir dir;
    const std::string path = dir.file("take.wav");
    const TestHome home;
    const SignalledTake take = recordUntilSignal(path, home, std::chrono::milliseconds(1500), SIGKILL);
    ASSERT_TRUE(take.started) << "the recording never started: " << take.result.err;
    ASSERT_GE(take.durableSeconds, 1.5) << "the file's header did not follow the take";
    const long frames = pythonWaveFrames(path);
    ASSERT_GT(frames, 0) << "Python's wave reads the file after kill -9";
    EXPECT_GE(static_cast<double>(frames) / 44100, take.durableSeconds) << "all that was synced before the kill";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"take.wav"});
}

TEST(CliRecordSpool, SecondsWritesExactlyTheFramesAskedForInEveryFormat)
{
    const struct {
        const char* format;
        double seconds;
        unsigned frameBytes;
        std::uint64_t frames;
    } cases[] = {
        {"1,11025,16", 1, 2, 11025},     {"2,44100,16", 3, 4, 132300}, {"1,8000,8", 0.5, 1, 4000},
        {"2,22050,8", 0.7, 2, 15435},    {"2,44100,16", 0.01, 4, 441}, {"1,8000,8", 0.000125, 1, 1},
        {"1,8000,8", 0.125125, 1, 1001}, // an odd data chunk: the pad byte follows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " for " + std::to_string(c.seconds) + " s");
        TempDir dir;
        const std::string path = dir.file("take.wav");
        const ProcessResult r = runCli(
            {"record", path, "--seconds", std::to_string(c.seconds), "--format", c.format, "--input", "sine:440"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fileFrames(path, c.frameBytes), c.frames);
        EXPECT_EQ(pythonWaveFrames(path), static_cast<long>(c.frames));
    }
}

// libsndfile reads the odd takes of `record` whole, its sizes consistent.
TEST(CliRecordSpool, SndfileInfoReadsOddTakesWhole)
{
    if (!sg::test::haveSndfileInfo())
        GTEST_SKIP() << "sndfile-info is not installed (Debian package sndfile-programs)";
    for (const std::uint64_t frames : {1u, 3u, 1001u}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        TempDir dir;
        const std::string path = dir.file("take.wav");
        const std::string seconds = std::to_string(static_cast<double>(frames) / 8000);
        const ProcessResult r =
            runCli({"record", path, "--seconds", seconds, "--format", "1,8000,8", "--input", "sine:440"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto info = sg::test::runSndfileInfo(path);
        ASSERT_TRUE(info) << "sndfile-info did not run";
        EXPECT_TRUE(info->complaints.empty()) << info->output;
        EXPECT_EQ(info->frames, frames) << info->output;
        EXPECT_EQ(info->dataSize, frames) << info->output;
        ASSERT_TRUE(info->length && info->riffSize) << info->output;
        EXPECT_EQ(*info->riffSize, *info->length - 8) << info->output;
        EXPECT_EQ(*info->length, 44 + frames + frames % 2) << "the pad byte follows an odd data chunk";
    }
}

TEST(CliRecordSpool, BadOutputsAreRefusedBeforeRecording)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
        bool force;
        int exitCode;
    } cases[] = {
        {"an empty name", "", false, 64},
        {"a device even with --force", "/dev/full", true, 73},
        {"a device", "/dev/null", false, 73},
        {"a folder with --force", dir.path().string(), true, 73},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"record", c.path, "--seconds", "0.2", "--input", "sine:440"};
        if (c.force)
            args.push_back("--force");
        const ProcessResult r = runCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err.find("Recording"), std::string::npos) << "refused before recording: " << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_TRUE(dir.entries().empty());
}

// A spool as a crash leaves it: the header says 0 bytes, the file holds
// 1000 frames of 2/44100/16 and 3 bytes of a cut frame.
void writeCutSpool(const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[44] = {'R', 'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                      ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
                                      2,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out << std::string(4 * 1000 + 3, 'x');
}

TEST(CliRecordSpool, StartRecoversSpoolsLeftByDeadRecordingsAndSaysSo)
{
    const TestHome home;
    const std::filesystem::path state = home / ".local/state";
    const std::filesystem::path spoolFolder = state / "songguo-mic" / "spool";
    std::filesystem::create_directories(spoolFolder);
    writeCutSpool(spoolFolder / "take-1-0.spool");
    TempDir dir;
    writeCutSpool(dir.file(".t.wav.999999.spool")); // a `record t.wav --force` killed before its first sync
    // The window's counter: the recovered take is its next number, and the
    // counter moves on to it, as the window's own recovery does.
    std::filesystem::create_directories(home / "tmp");
    std::ofstream(home / "tmp" / "Record.ini") << "[config]\nconfig=4\n";

    const ProcessResult r = runCli({"record", dir.file("t.wav"), "--seconds", "0.1", "--input", "sine:440"}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto recovered = home / "Desktop" / "Record" / "5.wav";
    EXPECT_NE(r.err.find(recovered.string()), std::string::npos) << r.err;
    EXPECT_EQ(pythonWaveFrames(recovered.string()), 1000);
    std::ifstream ini(home / "tmp" / "Record.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ini), {}), "[config]\nconfig=5\n");
    EXPECT_TRUE(std::filesystem::is_empty(spoolFolder));
    EXPECT_NE(r.err.find(dir.file("t-1.wav")), std::string::npos) << r.err;
    EXPECT_EQ(pythonWaveFrames(dir.file("t-1.wav")), 1000);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"t-1.wav", "t.wav"}));
}

// A small tmpfs fills during the take: the user is told at once, and the
// whole take is saved to the fallback folder.
TEST(CliRecordSpool, DiskFullDuringATakeKeepsTheWholeTakeAndSaysWhere)
{
    TempDir mountPoint;
    if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=300k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const TestHome home;
    const std::string path = mountPoint.file("take.wav");
    const ProcessResult r = runCli({"record", path, "--seconds", "3", "--input", "sine:440"}, home);
    ::umount(mountPoint.path().c_str());
    EXPECT_EQ(r.exitCode, 73) << r.err;
    EXPECT_NE(r.err.find("recording goes on in memory"), std::string::npos) << r.err;
    std::string fallback; // the one WAV file in the fallback folder (the state folder lives there too)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.is_regular_file() && entry.path().extension() == ".wav")
            fallback = entry.path().string();
    }
    ASSERT_FALSE(fallback.empty()) << "a file in the fallback folder: " << r.err;
    EXPECT_NE(r.err.find(fallback), std::string::npos) << "named on stderr: " << r.err;
    EXPECT_EQ(pythonWaveFrames(fallback), 132300) << "nothing captured is dropped";
}

} // namespace
} // namespace sg::cli::test
