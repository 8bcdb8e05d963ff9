#include "CliRun.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace sg::cli::test {
namespace {

// A bad --input: the path it names, made in `dir` (empty: a fixed path).
struct BadInput {
    const char* name;
    void (*make)(const TempDir& dir, std::string& path);
    const char* said; // part of the one-line message
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.name;
}

// A mono 16-bit WAV file of two frames that declares `rate`.
std::string wavAtRate(const TempDir& dir, std::uint32_t rate)
{
    const std::string path = dir.file(std::to_string(rate) + ".wav");
    sg::test::Bytes file;
    file.tag("RIFF").u32(40).tag("WAVE").tag("fmt ").u32(16).fmtBody(1, rate, 16);
    file.tag("data").u32(4).u16(1).u16(2);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.get().data()), static_cast<std::streamsize>(file.get().size()));
    return path;
}

const BadInput kBadInputs[] = {
    {"Folder", [](const TempDir& dir, std::string& path) { path = dir.path().string(); }, "not a regular file"},
    {"EndlessDevice", [](const TempDir&, std::string& path) { path = "/dev/zero"; }, "not a regular file"},
    {"EmptyDevice", [](const TempDir&, std::string& path) { path = "/dev/null"; }, "not a regular file"},
    {"Fifo",
     [](const TempDir& dir, std::string& path) {
         path = dir.file("fifo.wav");
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
     },
     "not a regular file"},
    {"TruncatedHeader",
     [](const TempDir& dir, std::string& path) {
         path = dir.file("cut.wav");
         writeFile(path, std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00", 22));
     },
     "not an 8- or 16-bit PCM WAV file"},
    // Rates the program can neither play nor record, however they are written.
    {"RateOfFourBillionHz", [](const TempDir& dir, std::string& path) { path = wavAtRate(dir, 0xFFFFFFFFu); },
     "not an 8- or 16-bit PCM WAV file"},
    {"RateOfZeroHz", [](const TempDir& dir, std::string& path) { path = wavAtRate(dir, 0); },
     "not an 8- or 16-bit PCM WAV file"},
    // A frequency is a plain decimal number, as a length in seconds is.
    {"HexadecimalFrequency", [](const TempDir&, std::string& path) { path = "sine:0x10"; }, "invalid frequency"},
    {"HexadecimalFloatFrequency", [](const TempDir&, std::string& path) { path = "square:0x1p7"; },
     "invalid frequency"},
    {"SignedFrequency", [](const TempDir&, std::string& path) { path = "sine:+440"; }, "invalid frequency"},
    {"SpacedFrequency", [](const TempDir&, std::string& path) { path = "sine: 440"; }, "invalid frequency"},
    {"NotAWav",
     [](const TempDir& dir, std::string& path) {
         path = dir.file("notes.wav");
         writeFile(path, "these are words, not samples\n");
     },
     "not an 8- or 16-bit PCM WAV file"},
    {"TooLongForMemory",
     [](const TempDir& dir, std::string& path) {
         // A sparse file: the header declares 300 MiB of samples and the file holds them.
         constexpr std::uint32_t kDataBytes = 300u << 20;
         path = dir.file("long.wav");
         std::string header("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data", 40);
         for (int i = 0; i < 4; ++i)
             header.push_back(static_cast<char>((kDataBytes >> (8 * i)) & 0xFF));
         writeFile(path, header);
         std::filesystem::resize_file(path, header.size() + kDataBytes);
     },
     "too many for a simulated input"},
    {"Missing", [](const TempDir& dir, std::string& path) { path = dir.file("none.wav"); }, "cannot open"},
};

class CliBadInput : public ::testing::TestWithParam<BadInput> {};

// Each command and the window refuse the input before listening, with one
// line and the usage exit code, and never end by an uncaught exception.
TEST_P(CliBadInput, IsRefusedWithOneLine)
{
    const BadInput& c = GetParam();
    TempDir dir;
    std::string path;
    c.make(dir, path);
    const std::vector<std::vector<std::string>> commands = {
        {"check", "--seconds", "1", "--input", path},
        {"record", "--seconds", "1", "--input", path, dir.file("take.wav")},
        {"devices", "--input", path},
        {"--input", path},
    };
    for (const auto& args : commands) {
        const ProcessResult result = runCli(args);
        EXPECT_EQ(result.exitCode, 64) << args[0] << ": " << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << args[0] << ": " << result.err;
    }
    EXPECT_FALSE(std::ifstream(dir.file("take.wav")).good()) << "nothing is recorded";
}

INSTANTIATE_TEST_SUITE_P(Table, CliBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// With no audio server, `devices` says so and exits as `record` does.
TEST(CliNoServer, DevicesSaysTheServerIsNotReachable)
{
    TempDir dir;
    const char* before = std::getenv("PULSE_SERVER");
    const std::string saved = before ? before : "";
    setenv("PULSE_SERVER", ("unix:" + dir.file("no-such-socket")).c_str(), 1);
    const ProcessResult result = runCli({"devices"});
    if (before)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_EQ(result.exitCode, 69) << result.err;
    EXPECT_NE(result.err.find("the audio server is not reachable"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

} // namespace
} // namespace sg::cli::test
