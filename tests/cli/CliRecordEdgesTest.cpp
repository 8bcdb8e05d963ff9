// `record` at its edges: a full disk, a stop before the first frame, the
// lengths it is asked for, and a WAV file replayed as the simulated input.
#include "CliRun.h"
#include "WavBytes.h"
#include "WavHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <sys/mount.h>

namespace sg::cli::test {
namespace {

using sg::test::Bytes;

std::vector<std::byte> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<std::byte>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A tmpfs that holds no more bytes: every write to it fails with ENOSPC.
class FullDisk {
public:
    FullDisk()
    {
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            return;
        mounted_ = true;
        std::ofstream filler(dir_.file("filler"), std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i)
            filler.flush();
    }
    ~FullDisk()
    {
        if (mounted_)
            (void)::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] std::string file(const std::string& name) const { return dir_.file(name); }
    [[nodiscard]] std::vector<std::string> entries() const { return dir_.entries(); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

// An output that cannot be created is the output's fault (73), named with
// its cause, and leaves nothing behind.
TEST(CliRecordEdges, AFullDiskIsAnOutputThatCannotBeCreated)
{
    const FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const ProcessResult r = runCli({"record", disk.file("take.wav"), "--seconds", "1", "--input", "sine:440"});
    EXPECT_EQ(r.exitCode, 73) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(disk.file("take.wav")), std::string::npos) << "names the file asked for: " << r.err;
    EXPECT_EQ(disk.entries(), std::vector<std::string>{"filler"});
}

// The input is made to deliver its first sound a minute late, so the signal
// surely comes before the first frame: no empty take is left, a file it was
// to replace stays as it was, and the exit says the take failed.
TEST(CliRecordEdges, ASignalBeforeTheFirstFrameLeavesNoEmptyTake)
{
    const struct {
        const char* name;
        bool existing; // old.wav exists, and --force asks to replace it
        const char* said;
    } cases[] = {
        {"a new file", false, "no file was kept"},
        {"a file to replace", true, "is left as it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("old.wav");
        std::vector<std::string> args = {"record", path, "--input", "sine:440,start-after=60"};
        if (c.existing) {
            writeFile(path, "keep me");
            args.push_back("--force");
        }
        const TestHome home;
        auto process = startCli(args, home);
        ASSERT_TRUE(process);
        ASSERT_TRUE(process->waitForErr("Recording")) << process->err();
        process->signal(SIGTERM);
        const ProcessResult r = process->wait();
        EXPECT_EQ(r.exitCode, 69) << r.err;
        EXPECT_NE(r.err.find("stopped before the input delivered any sound"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Saved"), std::string::npos) << r.out;
        if (c.existing) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream kept;
            kept << in.rdbuf();
            EXPECT_EQ(kept.str(), "keep me");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.wav"});
        } else {
            EXPECT_TRUE(dir.entries().empty()) << "no 44-byte file is left";
        }
    }
}

// --seconds is a decimal number of seconds, and the take holds the nearest
// whole number of frames: at least one.
TEST(CliRecordEdges, SecondsAreDecimalAndRoundToWholeFrames)
{
    const struct {
        const char* seconds;
        const char* format;
        int exitCode;
        std::uint32_t frames; // when it records
    } cases[] = {
        {"0x10", "1,8000,8", 64, 0},     {"1e-9", "2,44100,16", 64, 0},  {"0.00001", "2,44100,16", 64, 0},
        {"inf", "1,8000,8", 64, 0},      {" 1", "1,8000,8", 64, 0},      {"+1", "1,8000,8", 64, 0},
        {"0.00006", "1,8000,8", 64, 0},  {"0.0001", "2,44100,16", 0, 4}, {"1.2e-5", "2,44100,16", 0, 1},
        {"0.0000699", "1,8000,8", 0, 1}, {"5e-2", "1,11025,16", 0, 551},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--seconds '") + c.seconds + "' at " + c.format);
        TempDir dir;
        const std::string path = dir.file("take.wav");
        const ProcessResult r =
            runCli({"record", path, "--seconds", c.seconds, "--format", c.format, "--input", "sine:440"});
        ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(lineCount(r.err), 1u) << r.err;
            EXPECT_TRUE(dir.entries().empty());
            continue;
        }
        std::string error;
        const auto wav = sg::test::readWavHeader(path, error);
        ASSERT_TRUE(wav) << error;
        EXPECT_EQ(wav->dataBytes / (wav->channels * wav->bitsPerSample / 8), c.frames);
    }
}

// A WAV file with `frames` frames whose every frame differs from the others.
struct LoopFile {
    int channels, rate, bits;
    std::vector<std::byte> data; // the frames as the file holds them
};

// 16-bit stereo: the left channel rises from -32768 and the right falls from
// 32767, full scale at both ends.
LoopFile stereoFullScale()
{
    Bytes data;
    for (int i = 0; i < 4096; ++i)
        data.u16(static_cast<std::uint16_t>(-32768 + 16 * i)).u16(static_cast<std::uint16_t>(32767 - 16 * i));
    return {2, 44100, 16, data.get()};
}

// 8-bit mono: each of the 256 values once.
LoopFile monoEightBit()
{
    Bytes data;
    for (int i = 0; i < 256; ++i)
        data.fill(1, static_cast<std::uint8_t>(i));
    return {1, 8000, 8, data.get()};
}

// `record --input FILE.wav` in FILE's format gives FILE's frames byte for
// byte, looped, from wherever the input's clock stood at the start.
TEST(CliRecordEdges, AWavInputIsReplayedExactly)
{
    for (const LoopFile& file : {stereoFullScale(), monoEightBit()}) {
        const std::string format =
            std::to_string(file.channels) + "," + std::to_string(file.rate) + "," + std::to_string(file.bits);
        SCOPED_TRACE(format);
        TempDir dir;
        const std::string input = dir.file("input.wav");
        Bytes wav;
        const auto align = static_cast<std::uint16_t>(file.channels * file.bits / 8);
        wav.tag("RIFF").u32(static_cast<std::uint32_t>(36 + file.data.size())).tag("WAVE");
        wav.tag("fmt ").u32(16).u16(1).u16(static_cast<std::uint16_t>(file.channels));
        wav.u32(static_cast<std::uint32_t>(file.rate)).u32(static_cast<std::uint32_t>(file.rate * align)).u16(align);
        wav.u16(static_cast<std::uint16_t>(file.bits)).tag("data").u32(static_cast<std::uint32_t>(file.data.size()));
        std::vector<std::byte> bytes = wav.get();
        bytes.insert(bytes.end(), file.data.begin(), file.data.end());
        writeBytes(input, bytes);

        const std::string take = dir.file("take.wav");
        const ProcessResult r = runCli({"record", take, "--seconds", "0.3", "--format", format, "--input", input});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::byte> taken = fileBytes(take);
        ASSERT_GT(taken.size(), 44u + file.data.size()) << "the take loops the file at least once";
        const std::size_t frames = file.data.size() / align;
        const std::size_t takeFrames = (taken.size() - 44) / align;
        // Where in the file the take starts: the frame that matches its first.
        std::size_t first = 0;
        while (first < frames &&
               !std::equal(file.data.begin() + static_cast<std::ptrdiff_t>(first * align),
                           file.data.begin() + static_cast<std::ptrdiff_t>((first + 1) * align), taken.begin() + 44))
            ++first;
        ASSERT_LT(first, frames) << "the take's first frame is one of the file's";
        std::size_t differing = 0;
        std::size_t firstDifference = takeFrames;
        for (std::size_t k = 0; k < takeFrames; ++k) {
            const std::size_t at = (first + k) % frames * align;
            if (!std::equal(file.data.begin() + static_cast<std::ptrdiff_t>(at),
                            file.data.begin() + static_cast<std::ptrdiff_t>(at + align),
                            taken.begin() + static_cast<std::ptrdiff_t>(44 + k * align))) {
                ++differing;
                firstDifference = std::min(firstDifference, k);
            }
        }
        EXPECT_EQ(differing, 0u) << "of " << takeFrames << " frames; the first at frame " << firstDifference;
    }
}

} // namespace
} // namespace sg::cli::test
