// Long takes played from disk: the reader gives the frames of RF64 files as
// the recorder writes them, in pieces of any size, past 4 GiB too; with the
// test audio server, an RF64 take is heard on the output.

#include "TempDir.h"
#include "TestWav.h"
#include "ToneCapture.h"
#include "platform/audio/PulseSoundPlayer.h"
#include "record/CWave.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace sg::audio {
namespace {

using test::Bytes;
using test::sineFrames;
using test::TempDir;
using test::ToneCapture;
using namespace std::chrono_literals;

const PcmFormat kMono8k{1, 8000, 8};

// The header the recorder writes for a take of `dataBytes` in RF64 form.
Bytes rf64Header(const PcmFormat& format, std::uint64_t dataBytes)
{
    record::WaveFormatEx wave;
    wave.wFormatTag = record::kWaveFormatPcm;
    wave.nChannels = static_cast<std::uint16_t>(format.channels);
    wave.nSamplesPerSec = static_cast<std::uint32_t>(format.sampleRate);
    wave.nAvgBytesPerSec = static_cast<std::uint32_t>(format.bytesPerSecond());
    wave.nBlockAlign = static_cast<std::uint16_t>(format.blockAlign());
    wave.wBitsPerSample = static_cast<std::uint16_t>(format.bitsPerSample);
    return record::BuildWaveHeader(wave, dataBytes, dataBytes / static_cast<std::uint64_t>(format.blockAlign()),
                                   record::WaveLayout::rf64);
}

void writeRf64(const std::filesystem::path& file, const PcmFormat& format, const Bytes& frames)
{
    Bytes bytes = rf64Header(format, frames.size());
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    test::writeBytes(file, bytes);
}

// Reads the whole data in pieces of `piece` bytes.
Bytes readInPieces(WavFrameReader& reader, std::size_t piece)
{
    Bytes out;
    Bytes buffer(piece);
    while (const std::size_t got = reader.read(buffer)) {
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return out;
}

TEST(WavFrameReader, GivesAnRf64TakeWholeInPiecesOfAnySize)
{
    TempDir dir;
    const PcmFormat stereo{2, 44100, 16};
    const Bytes frames = sineFrames(stereo, 1000, 0.05);
    writeRf64(dir / "take.wav", stereo, frames);
    // Pieces smaller than a frame, not a whole number of frames, and larger than the data.
    for (const std::size_t piece :
         {std::size_t{3}, std::size_t{4}, std::size_t{1001}, std::size_t{4096}, frames.size() + 100}) {
        SCOPED_TRACE("piece of " + std::to_string(piece) + " bytes");
        auto reader = WavFrameReader::open(dir / "take.wav");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->format(), stereo);
        EXPECT_EQ(reader->remaining(), frames.size());
        const Bytes read = readInPieces(*reader, piece);
        if (piece < 4) {
            EXPECT_TRUE(read.empty()); // never a partial frame
        } else {
            EXPECT_EQ(read, frames);
            EXPECT_EQ(reader->remaining(), 0u);
        }
    }
}

// A sparse file, so the test needs no 5 GiB of disk.
TEST(WavFrameReader, OpensATakePastFourGibibytes)
{
    TempDir dir;
    const PcmFormat stereo{2, 44100, 16};
    const std::uint64_t dataBytes = 5ull << 30;
    const Bytes header = rf64Header(stereo, dataBytes);
    test::writeBytes(dir / "long.wav", header);
    std::filesystem::resize_file(dir / "long.wav", header.size() + dataBytes);

    auto reader = WavFrameReader::open(dir / "long.wav");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->remaining(), dataBytes);
    Bytes piece(4096, std::byte{0x55});
    EXPECT_EQ(reader->read(piece), piece.size());
    EXPECT_EQ(piece, Bytes(4096, std::byte{0}));
    EXPECT_EQ(reader->remaining(), dataBytes - piece.size());
}

// A file cut short after it was opened ends the sound where the file ends.
TEST(WavFrameReader, FileCutWhileReadingEndsAtItsEnd)
{
    TempDir dir;
    const Bytes frames = sineFrames(kMono8k, 500, 0.5);
    writeRf64(dir / "take.wav", kMono8k, frames);
    auto reader = WavFrameReader::open(dir / "take.wav");
    ASSERT_TRUE(reader);
    const auto headerBytes = std::filesystem::file_size(dir / "take.wav") - frames.size();
    std::filesystem::resize_file(dir / "take.wav", headerBytes + 1000);
    EXPECT_EQ(readInPieces(*reader, 300), Bytes(frames.begin(), frames.begin() + 1000));
    EXPECT_EQ(reader->remaining(), 0u);
}

TEST(WavFrameReader, SameFramesAsTheWholeFileReader)
{
    TempDir dir;
    const Bytes frames = sineFrames(kMono8k, 700, 0.1);
    writeRf64(dir / "take.wav", kMono8k, frames);
    const auto whole = readWavSound(dir / "take.wav");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->format, kMono8k);
    EXPECT_EQ(whole->frames, frames);
}

TEST(WavFrameReader, RefusesWhatThePlayerCannotPlay)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.wav");
    test::writeBytes(dir / "text.wav", Bytes(100, std::byte{'a'}));
    Bytes notRf64 = rf64Header(kMono8k, 8);
    notRf64[0] = std::byte{'X'};
    test::writeBytes(dir / "bad-tag.wav", notRf64);
    for (const char* name : {"missing.wav", "folder.wav", "text.wav", "bad-tag.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WavFrameReader::open(dir / name));
    }
}

TEST(PulseSoundPlayerOutput, PlaysAnRf64Take)
{
    if (!std::getenv("SONGGUO_TEST_PULSE")) {
        GTEST_SKIP() << "needs the test PulseAudio server (SONGGUO_TEST_PULSE)";
    }
    TempDir dir;
    const PcmFormat stereo{2, 44100, 16};
    // Longer than the player's 100 ms buffer many times over, so it is
    // heard only if the pieces keep coming from the file.
    writeRf64(dir / "take.wav", stereo, sineFrames(stereo, 1000, 1.5));
    ToneCapture capture;
    ASSERT_TRUE(capture.ok()) << capture.error();
    ASSERT_TRUE(capture.waitUntilSteady(5s));
    PulseSoundPlayer player;
    ASSERT_TRUE(player.play(dir / "take.wav"));
    for (int i = 0; i < 500 && player.playingCount() > 0; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(player.playingCount(), 0);
    std::this_thread::sleep_for(200ms); // the monitor's last pieces
    capture.stop();
    const auto heard = capture.samples();
    EXPECT_GE(ToneCapture::toneBlocks(heard, 1000), 12);
    EXPECT_LE(ToneCapture::toneBlocks(heard, 1000), 17); // once, not looped
}

} // namespace
} // namespace sg::audio
