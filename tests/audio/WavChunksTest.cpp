/*
 * Checks findWavChunks, which finds a WAV file's format and data chunks, against a table of byte
 * images built with Bytes. Each case is parsed twice, once from memory and once from a stream of
 * the same bytes, and both results must match the expected data offset and length. Two further
 * tests check the format tag: extensible PCM keeps its fields, and float is recognized in both its
 * plain and extensible forms.
 */
#include "platform/audio/WavChunks.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sg::audio {
namespace {

using sg::test::Bytes;

// dataOffset counts from the start of the file. When found is false the offset and length are not
// checked.
struct ChunkCase {
    const char* name;
    std::vector<std::byte> file;
    bool found;
    std::uint64_t dataOffset;
    std::uint64_t dataLength;
};

// GoogleTest prints a parameter through this, so failure messages show the case name instead of
// the bytes.
void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ChunkCase> cases()
{
    // Canonical: a 12-byte RIFF header, fmt with its 8-byte header and 16-byte body, and data's
    // 8-byte header put data at 44. OddChunkIsPadded: the 3-byte LIST body is padded to 4, so 12 +
    // 12 + 24 + 8 = 56. DataBeforeFormat: data comes right after the header, at 20. DataCut: only
    // 6 of the 1000 declared bytes exist, so the length is clipped to 6. Several cases give a RIFF
    // size of 0 and are still found.
    return {
        {"Canonical",
         Bytes()
             .tag("RIFF")
             .u32(40)
             .tag("WAVE")
             .tag("fmt ")
             .u32(16)
             .fmtBody(2, 44100, 16)
             .tag("data")
             .u32(4)
             .fill(4, 0)
             .get(),
         true, 44, 4},
        {"OddChunkIsPadded",
         Bytes()
             .tag("RIFF")
             .u32(0)
             .tag("WAVE")
             .tag("LIST")
             .u32(3)
             .fill(4, 0)
             .tag("fmt ")
             .u32(16)
             .fmtBody(1, 8000, 8)
             .tag("data")
             .u32(2)
             .fill(2, 0)
             .get(),
         true, 56, 2},
        {"DataBeforeFormat",
         Bytes()
             .tag("RIFF")
             .u32(0)
             .tag("WAVE")
             .tag("data")
             .u32(2)
             .fill(2, 0)
             .tag("fmt ")
             .u32(16)
             .fmtBody(1, 8000, 16)
             .get(),
         true, 20, 2},
        {"DataCutByTheEndOfTheFile",
         Bytes()
             .tag("RIFF")
             .u32(0)
             .tag("WAVE")
             .tag("fmt ")
             .u32(16)
             .fmtBody(1, 8000, 16)
             .tag("data")
             .u32(1000)
             .fill(6, 0)
             .get(),
         true, 44, 6},
        {"Rf64SizeFromDs64", Bytes().rf64Header(0, 4, 1, 2, 44100, 16).fill(4, 0).get(), true, 80, 4},
        {"TruncatedHeader", Bytes().tag("RIFF").u32(36).tag("WAVE").tag("fmt ").u32(16).u16(1).get(), false, 0, 0},
        {"NoData", Bytes().tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(16).fmtBody(1, 8000, 8).get(), false, 0, 0},
        {"ShortFormat", Bytes().tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(4).fill(4, 0).tag("data").u32(0).get(),
         false, 0, 0},
        {"NotWave",
         Bytes().tag("RIFF").u32(0).tag("AVI ").tag("fmt ").u32(16).fmtBody(1, 8000, 8).tag("data").u32(0).get(), false,
         0, 0},
        {"Empty", {}, false, 0, 0},
    };
}

class WavChunksTable : public ::testing::TestWithParam<ChunkCase> {};

// The bytes in memory and the same bytes as a file give the same answer.
TEST_P(WavChunksTable, FindsFormatAndData)
{
    const ChunkCase& c = GetParam();
    // The stream gets the same bytes, and the file size is passed beside it.
    std::istringstream stream(std::string(reinterpret_cast<const char*>(c.file.data()), c.file.size()));
    for (const std::optional<WavChunks>& chunks : {findWavChunks(c.file), findWavChunks(stream, c.file.size())}) {
        ASSERT_EQ(chunks.has_value(), c.found);
        if (!chunks)
            continue;
        EXPECT_TRUE(chunks->isPcm());
        EXPECT_EQ(chunks->dataOffset, c.dataOffset);
        EXPECT_EQ(chunks->dataLength, c.dataLength);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WavChunksTable, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavChunks, ExtensiblePcmCountsAsPcmAndKeepsItsFields)
{
    Bytes file;
    file.tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(40);
    // Fields in order: extensible tag, 2 channels, 22050 Hz, 88200 bytes per second, block align
    // 4, 16 bits, 22 extension bytes, 16 valid bits, channel mask 3.
    file.u16(0xFFFE).u16(2).u32(22050).u32(88200).u16(4).u16(16).u16(22).u16(16).u32(3);
    file.u16(1).fill(14, 0); // the sub-format GUID begins with the PCM tag
    file.tag("data").u32(4).fill(4, 0);
    const auto chunks = findWavChunks(file.get());
    ASSERT_TRUE(chunks);
    EXPECT_TRUE(chunks->isPcm());
    EXPECT_EQ(chunks->channels, 2);
    EXPECT_EQ(chunks->sampleRate, 22050u);
    EXPECT_EQ(chunks->blockAlign, 4);
    // 40 is the 16-byte base, the 2-byte extension size, and the 22-byte extension.
    EXPECT_EQ(chunks->formatChunkLength, 40u);
    EXPECT_FALSE(chunks->isFloat());
}

// Float samples, plain (tag 3) or extensible: a level check reads them, the
// players do not.
TEST(WavChunks, FloatIsToldInBothForms)
{
    for (const bool extensible : {false, true}) {
        Bytes file;
        file.tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(extensible ? 40 : 16);
        // The byte rate is 48000 × 8 = 384000 for two 32-bit channels.
        file.u16(extensible ? 0xFFFE : 3).u16(2).u32(48000).u32(384000).u16(8).u16(32);
        if (extensible)
            file.u16(22).u16(32).u32(3).u16(3).fill(14, 0);
        file.tag("data").u32(8).fill(8, 0);
        const auto chunks = findWavChunks(file.get());
        ASSERT_TRUE(chunks) << extensible;
        EXPECT_TRUE(chunks->isFloat()) << extensible;
        EXPECT_FALSE(chunks->isPcm()) << extensible;
    }
}

} // namespace
} // namespace sg::audio
