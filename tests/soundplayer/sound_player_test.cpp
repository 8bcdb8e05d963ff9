// The sound player: its WAV reader, its refusals, and, with the test audio
// server, what reaches the output.

#include "RecordingSoundPlayer.h"
#include "TempDir.h"
#include "TestWav.h"
#include "ToneCapture.h"
#include "platform/audio/PulseSoundPlayer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

namespace sg::audio {
namespace {

using test::Bytes;
using test::chunk;
using test::formatBody;
using test::riffWave;
using test::sineFrames;
using test::TempDir;
using test::ToneCapture;
using test::wavFile;
using namespace std::chrono_literals;

// Fields are channels, sample rate and bits per sample: mono 8 bit at 8000 Hz, and stereo 16 bit
// at 44100 Hz, whose frames are 4 bytes.
const PcmFormat kMono8k{1, 8000, 8};
const PcmFormat kStereoCd{2, 44100, 16};

// The default filler 0x11 keeps payloads non-zero, so a reader that returned zeroed bytes would
// not match; with 'a' the bytes form plain text.
Bytes bytesOf(std::size_t count, int value = 0x11)
{
    return Bytes(count, static_cast<std::byte>(value));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is saved before setenv overwrites it (flag 1), so the destructor can put back
    // a set value or unset a variable that was not set before.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Copies are refused because each copy would restore the variable again on destruction.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass the
    // literal "PULSE_SERVER".
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

// ------------------------------------------------------------ WAV reading

struct WavCase {
    const char* name;
    Bytes file;
    // frameBytes is checked only when a format is expected; for refused files both readers must
    // return nothing.
    std::optional<PcmFormat> format; // empty: refused
    std::size_t frameBytes = 0;
};

std::vector<WavCase> wavCases()
{
    // Placed before, between and after the fmt and data chunks in one case, so the reader must
    // step over the pad byte at each position.
    const Bytes list = chunk("LIST", bytesOf(7)); // odd size: padded
    // The second argument is the format tag; 0xFFFE marks the extensible form, whose extension is
    // appended and then filled to 40 bytes with 0x5A, and the case expects it read as plain stereo
    // 44100 Hz 16 bit.
    Bytes extensible = formatBody(kStereoCd, 0xFFFE);
    const Bytes extra{std::byte{22}, std::byte{0}, std::byte{16}, std::byte{0}, std::byte{3},
                      std::byte{0},  std::byte{0}, std::byte{0},  std::byte{1}, std::byte{0}};
    extensible.insert(extensible.end(), extra.begin(), extra.end());
    extensible.resize(40, std::byte{0x5A});
    // Dropping 102 bytes leaves 298 of the declared 400; rounded down to whole 4-byte frames that
    // is 296, the size the case expects.
    Bytes truncated = wavFile(kStereoCd, bytesOf(400));
    truncated.resize(truncated.size() - 102); // data claims 400, holds 298
    // Byte 8 is the first letter of the form type after "RIFF" and the 4-byte size, so the file is
    // RIFF but not WAVE.
    Bytes notWave = wavFile(kMono8k, bytesOf(10));
    notWave[8] = std::byte{'A'};
    Bytes notRiff = wavFile(kMono8k, bytesOf(10));
    notRiff[0] = std::byte{'X'};

    // Worked sizes: 10 bytes of stereo 16-bit data hold two whole frames, so 8 are kept; 11 bytes
    // are shorter than the 12-byte RIFF header; a 14-byte fmt chunk is shorter than the 16 bytes
    // of PCM fields.
    return {
        {"mono 8 bit 8000 Hz", wavFile(kMono8k, bytesOf(100)), kMono8k, 100},
        {"stereo 16 bit 44100 Hz", wavFile(kStereoCd, bytesOf(400)), kStereoCd, 400},
        {"mono 16 bit 11025 Hz", wavFile({1, 11025, 16}, bytesOf(50)), PcmFormat{1, 11025, 16}, 50},
        {"stereo 8 bit 22050 Hz", wavFile({2, 22050, 8}, bytesOf(64)), PcmFormat{2, 22050, 8}, 64},
        {"other chunks before, between and after",
         riffWave({list, chunk("fmt ", formatBody(kMono8k)), list, chunk("data", bytesOf(9)), list}), kMono8k, 9},
        {"data before fmt", riffWave({chunk("data", bytesOf(12)), chunk("fmt ", formatBody(kMono8k))}), kMono8k, 12},
        {"longer fmt chunk",
         riffWave({chunk("fmt ",
                         [] {
                             auto b = formatBody(kMono8k);
                             // Grown to 18 bytes with zeros, so a fmt chunk longer than the fields
                             // the reader needs must still be accepted.
                             b.resize(18, std::byte{0});
                             return b;
                         }()),
                   chunk("data", bytesOf(4))}),
         kMono8k, 4},
        {"extensible PCM", riffWave({chunk("fmt ", extensible), chunk("data", bytesOf(8))}), kStereoCd, 8},
        {"partial last frame dropped", wavFile(kStereoCd, bytesOf(10)), kStereoCd, 8},
        {"data cut short by the end of the file", truncated, kStereoCd, 296},
        {"empty data", wavFile(kMono8k, {}), kMono8k, 0},
        {"float samples", riffWave({chunk("fmt ", formatBody({1, 8000, 16}, 3)), chunk("data", bytesOf(8))}),
         std::nullopt},
        {"24 bit", wavFile({1, 8000, 24}, bytesOf(12)), std::nullopt},
        {"three channels", wavFile({3, 8000, 16}, bytesOf(12)), std::nullopt},
        {"rate 0", wavFile({1, 0, 16}, bytesOf(12)), std::nullopt},
        {"no data chunk", riffWave({chunk("fmt ", formatBody(kMono8k))}), std::nullopt},
        {"no fmt chunk", riffWave({chunk("data", bytesOf(8))}), std::nullopt},
        {"short fmt chunk", riffWave({chunk("fmt ", bytesOf(14)), chunk("data", bytesOf(8))}), std::nullopt},
        {"not WAVE", notWave, std::nullopt},
        {"not RIFF", notRiff, std::nullopt},
        {"too short", bytesOf(11), std::nullopt},
        {"empty", {}, std::nullopt},
    };
}

// Each file is parsed from memory and also read back from disk, and both paths must agree on
// refusal, format and frames; the ASSERTs end the whole test at the first case that disagrees,
// named by the trace.
TEST(WavSoundReading, TableOfFiles)
{
    TempDir dir;
    for (const auto& c : wavCases()) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseWavSound(c.file);
        // The same file name is rewritten for every case.
        test::writeBytes(dir / "case.wav", c.file);
        const auto read = readWavSound(dir / "case.wav");
        ASSERT_EQ(parsed.has_value(), c.format.has_value());
        ASSERT_EQ(read.has_value(), c.format.has_value());
        if (c.format) {
            EXPECT_EQ(parsed->format, *c.format);
            EXPECT_EQ(parsed->frames.size(), c.frameBytes);
            EXPECT_EQ(read->format, *c.format);
            EXPECT_EQ(read->frames, parsed->frames);
        }
    }
}

// The odd-sized JUNK chunk ahead of fmt tests pad handling, and the frames are compared byte for
// byte, so the reader must copy the samples unchanged.
TEST(WavSoundReading, KeepsTheSamplesExactly)
{
    const Bytes frames = sineFrames(kStereoCd, 1000, 0.01);
    const auto sound = parseWavSound(
        riffWave({chunk("JUNK", bytesOf(3)), chunk("fmt ", formatBody(kStereoCd)), chunk("data", frames)}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frames, frames);
}

TEST(WavSoundReading, MissingFileAndFolderAreRefused)
{
    TempDir dir;
    EXPECT_FALSE(readWavSound(dir / "missing.wav"));
    std::filesystem::create_directory(dir / "folder.wav");
    EXPECT_FALSE(readWavSound(dir / "folder.wav"));
    // An empty path is refused as well.
    EXPECT_FALSE(readWavSound(""));
}

// ------------------------------------------------------------ fake player

TEST(RecordingSoundPlayer, RemembersRequestsAndAcceptsLikeTheRealPlayer)
{
    TempDir dir;
    test::writeBytes(dir / "good.wav", wavFile(kMono8k, bytesOf(8)));
    test::writeBytes(dir / "bad.wav", bytesOf(64));
    RecordingSoundPlayer player;
    EXPECT_TRUE(player.play(dir / "good.wav"));
    EXPECT_FALSE(player.play(dir / "bad.wav"));
    EXPECT_FALSE(player.play(dir / "missing.wav"));
    player.stopAll();
    EXPECT_EQ(player.played().size(), 3u);
    ASSERT_EQ(player.accepted().size(), 1u);
    EXPECT_EQ(player.accepted()[0], dir / "good.wav");
    EXPECT_EQ(player.stopAllCount(), 1);
}

// ------------------------------------------------------------ refusals

TEST(PulseSoundPlayer, RefusesFilesThatAreNotPcmWav)
{
    TempDir dir;
    test::writeBytes(dir / "text.wav", bytesOf(100, 'a'));
    PulseSoundPlayer player;
    EXPECT_FALSE(player.play(dir / "missing.wav"));
    EXPECT_FALSE(player.play(dir / "text.wav"));
    EXPECT_FALSE(player.play(""));
    // stopAll with nothing playing leaves the count at zero.
    player.stopAll();
    EXPECT_EQ(player.playingCount(), 0);
}

TEST(PulseSoundPlayer, NoServerListeningMeansFalse)
{
    TempDir dir;
    test::writeBytes(dir / "tone.wav", wavFile(kMono8k, sineFrames(kMono8k, 1000, 0.1)));
    // Declared before the player so the player is destroyed while the variable still points at the
    // path where nothing listens.
    ScopedEnv server("PULSE_SERVER", "unix:" + (dir / "nobody").string());
    PulseSoundPlayer player;
    EXPECT_FALSE(player.play(dir / "tone.wav"));
    EXPECT_FALSE(player.play(dir / "tone.wav")); // tries again, fails again
    player.stopAll();
}

// A socket that accepts connections and never answers: the player gives up
// after its connection time-out instead of hanging.
TEST(PulseSoundPlayer, SilentServerMeansFalse)
{
    TempDir dir;
    test::writeBytes(dir / "tone.wav", wavFile(kMono8k, sineFrames(kMono8k, 1000, 0.1)));
    const auto socketPath = (dir / "mute").string();
    // Bound and listening but never accepting: connections wait in the backlog of 4, so the client
    // connects yet never gets a reply.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict less-than leaves room for a terminating zero, which the zero-initialised address
    // supplies since copy writes none.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    {
        ScopedEnv server("PULSE_SERVER", "unix:" + socketPath);
        PulseSoundPlayer player;
        EXPECT_FALSE(player.play(dir / "tone.wav"));
    }
    close(fd);
}

// ------------------------------------------------------------ real output

class PulseSoundPlayerOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so these tests run only when the test server
        // is set up.
        if (!std::getenv("SONGGUO_TEST_PULSE")) {
            GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
        }
    }

    // Waits until every sound has played out; the limit only guards against a hang.
    static bool waitUntilQuiet(const PulseSoundPlayer& player)
    {
        // 500 waits of 20 ms cap the wait at about 10 s.
        for (int i = 0; i < 500 && player.playingCount() > 0; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        return player.playingCount() == 0;
    }

    TempDir dir_;
};

// Each format gets its own capture and player; 0.6 s of tone is about six 100 ms blocks, and edge
// blocks may fall short, so 3 to 7 passes while a repeat would exceed 7.
TEST_F(PulseSoundPlayerOutput, PlaysEveryFileFormatOnce)
{
    const PcmFormat formats[] = {{1, 8000, 8}, {1, 11025, 16}, {2, 22050, 8}, {2, 44100, 16}};
    for (const auto& format : formats) {
        SCOPED_TRACE(std::to_string(format.channels) + " ch " + std::to_string(format.sampleRate) + " Hz " +
                     std::to_string(format.bitsPerSample) + " bit");
        const auto file = dir_ / "tone.wav";
        test::writeBytes(file, wavFile(format, sineFrames(format, 1000, 0.6)));
        ToneCapture capture;
        ASSERT_TRUE(capture.ok()) << capture.error();
        // Waiting for real-time delivery first keeps the server's pre-rendered block from delaying
        // or dropping the start of the tone.
        ASSERT_TRUE(capture.waitUntilSteady(5s));
        PulseSoundPlayer player;
        ASSERT_TRUE(player.play(file));
        ASSERT_TRUE(waitUntilQuiet(player));
        std::this_thread::sleep_for(200ms); // the monitor's last pieces
        capture.stop();
        const auto heard = capture.samples();
        EXPECT_GE(ToneCapture::toneBlocks(heard, 1000), 3);
        // Played once: well under a second of tone, not a loop.
        EXPECT_LE(ToneCapture::toneBlocks(heard, 1000), 7);
    }
}

// A stereo 44100 Hz file and a mono 8000 Hz file must be mixed together, so the count is 2 right
// after both play calls return.
TEST_F(PulseSoundPlayerOutput, SeveralSoundsPlayAtOnce)
{
    test::writeBytes(dir_ / "low.wav", wavFile(kStereoCd, sineFrames(kStereoCd, 1000, 1.0, 0.3)));
    test::writeBytes(dir_ / "high.wav", wavFile(kMono8k, sineFrames(kMono8k, 2500, 1.0, 0.3)));
    ToneCapture capture;
    ASSERT_TRUE(capture.ok()) << capture.error();
    ASSERT_TRUE(capture.waitUntilSteady(5s));
    PulseSoundPlayer player;
    ASSERT_TRUE(player.play(dir_ / "low.wav"));
    ASSERT_TRUE(player.play(dir_ / "high.wav"));
    EXPECT_EQ(player.playingCount(), 2);
    ASSERT_TRUE(waitUntilQuiet(player));
    std::this_thread::sleep_for(200ms);
    capture.stop();
    // The mix holds both tones at about half of its energy each.
    const auto heard = capture.samples();
    // The share is lowered to 0.3 because each tone carries only about half the energy of the mix.
    EXPECT_GE(ToneCapture::toneBlocks(heard, 1000, 0.3), 5);
    EXPECT_GE(ToneCapture::toneBlocks(heard, 2500, 0.3), 5);
}

TEST_F(PulseSoundPlayerOutput, StopAllSilencesAtOnce)
{
    // Two different tones: two copies of one tone started a fraction of a
    // period apart could cancel each other in the mix.
    test::writeBytes(dir_ / "long.wav", wavFile(kStereoCd, sineFrames(kStereoCd, 1000, 8.0)));
    test::writeBytes(dir_ / "long-high.wav", wavFile(kStereoCd, sineFrames(kStereoCd, 2500, 8.0)));
    ToneCapture capture;
    ASSERT_TRUE(capture.ok()) << capture.error();
    ASSERT_TRUE(capture.waitUntilSteady(5s));
    PulseSoundPlayer player;
    ASSERT_TRUE(player.play(dir_ / "long.wav"));
    // The second sound starts only after the first is heard, so stopAll has sound that is really
    // reaching the output to silence.
    ASSERT_TRUE(capture.waitForTone(1000, 5s));
    ASSERT_TRUE(player.play(dir_ / "long-high.wav"));
    EXPECT_EQ(player.playingCount(), 2);
    player.stopAll();
    EXPECT_EQ(player.playingCount(), 0);
    // Without stopAll the 8 s tones would still be playing after this wait.
    std::this_thread::sleep_for(1500ms);
    capture.stop();
    // Judged by position in the captured sound, not by arrival time, so a
    // slow machine cannot blur it: the 8 s tone has given way to silence.
    const auto heard = capture.samples();
    // More than one second must be captured, so taking the last half second cannot run past the
    // start.
    ASSERT_GT(heard.size(), std::size_t{ToneCapture::kRate});
    // kRate / 2 is 22050 left-channel samples, the last half second captured.
    const std::vector<std::int16_t> tail(heard.end() - ToneCapture::kRate / 2, heard.end());
    EXPECT_LT(ToneCapture::peak(tail), 50);
    // And the player still plays afterwards.
    test::writeBytes(dir_ / "short.wav", wavFile(kMono8k, sineFrames(kMono8k, 1000, 0.2)));
    EXPECT_TRUE(player.play(dir_ / "short.wav"));
    EXPECT_TRUE(waitUntilQuiet(player));
}

// An empty data chunk is still a valid file, so play succeeds, but nothing is counted as playing
// even right away.
TEST_F(PulseSoundPlayerOutput, EmptyDataIsAcceptedAndPlaysNothing)
{
    test::writeBytes(dir_ / "empty.wav", wavFile(kMono8k, {}));
    PulseSoundPlayer player;
    EXPECT_TRUE(player.play(dir_ / "empty.wav"));
    EXPECT_EQ(player.playingCount(), 0);
}

TEST_F(PulseSoundPlayerOutput, DestroyedWhilePlaying)
{
    test::writeBytes(dir_ / "long.wav", wavFile(kStereoCd, sineFrames(kStereoCd, 1000, 5.0)));
    // Three players in a row are each destroyed while a 5 s sound plays; the test passes if
    // destruction returns without hanging or crashing.
    for (int i = 0; i < 3; ++i) {
        PulseSoundPlayer player;
        ASSERT_TRUE(player.play(dir_ / "long.wav"));
    }
}

} // namespace
} // namespace sg::audio
