// The WAV file layer: writing the canonical header and RF64, reading back,
// and the failures of both. Over 400 lines because the header tables and the
// fault rows share the fixtures of TestFiles.h and read best as one file.
#include "record/CWave.h"

#include "ChildProcess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <numeric>

#include <sys/resource.h>
#include <unistd.h>

using namespace sg::record;
using namespace sg::record::test;

namespace {

// Fills n bytes with (i * 7 + 3) & 0xFF, so neighbouring bytes differ and a shifted or truncated
// copy shows: byte 0 is 3, byte 1 is 10, byte 37 is 262 & 0xFF = 6.
std::vector<std::byte> pattern(std::size_t n)
{
    std::vector<std::byte> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::byte>((i * 7 + 3) & 0xFF);
    return bytes;
}

// Builds a wave of `frames` frames filled with `pattern`; the byte count is frames times
// nBlockAlign, so 10 frames of 2 ch / 16 bit take 40 bytes.
CWave makeWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint64_t frames)
{
    CWave wave;
    wave.SetFormat(channels, rate, bits);
    const std::uint64_t bytes = frames * wave.GetFormat().nBlockAlign;
    auto storage = AllocateStorage(bytes);
    const auto content = pattern(static_cast<std::size_t>(bytes));
    std::copy(content.begin(), content.end(), storage.get());
    // The storage is adopted, not copied (see SetDataCopiesIntoExistingStorageOrAdopts), so the
    // wave holds exactly these bytes.
    wave.SetData(std::move(storage), frames);
    return wave;
}

// Serialises a wave into memory; most tests compare these bytes instead of fields, so any
// difference in format, count or data shows.
std::vector<std::byte> written(const CWave& wave)
{
    MemoryOutput out;
    wave.Write(out);
    return out.bytes();
}

} // namespace

// --- the file written: 44 header bytes, then exactly the frames and the pad byte ---

struct HeaderCase {
    const char* name;
    // False leaves the wave default-constructed and ignores the four format fields.
    bool formatted;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint64_t frames;
    // The expected first 44 bytes, as hex.
    const char* headerHex;
    // The whole file: 44 header bytes, the data, then any pad byte.
    std::size_t fileSize;
};

class WaveHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WaveHeader, IsByteExact)
{
    const HeaderCase& c = GetParam();
    CWave wave;
    if (c.formatted)
        wave = makeWave(c.channels, c.rate, c.bits, c.frames);
    const std::vector<std::byte> file = written(wave);
    ASSERT_EQ(file.size(), c.fileSize);
    const std::vector<std::byte> header(file.begin(), file.begin() + 44);
    EXPECT_EQ(header, fromHex(c.headerHex));
    // The data follows the header directly; its length comes from the wave, not from the header
    // under test.
    const auto dataEnd = file.begin() + 44 + static_cast<std::ptrdiff_t>(wave.DataBytes());
    EXPECT_EQ(std::vector<std::byte>(file.begin() + 44, dataEnd), pattern(wave.DataBytes()));
    // WavePadBytes yields the number of bytes after the data, and they must all be zero: for 3
    // data bytes, 44 + 3 + 1 = 48.
    EXPECT_EQ(std::vector<std::byte>(dataEnd, file.end()), std::vector<std::byte>(WavePadBytes(wave.DataBytes())))
        << "nothing but the pad byte after the frames";
}

// The file sizes follow from frames times block align plus 44, plus one pad byte when that is odd:
// stereo 16-bit at 1000 frames is 4044, mono 16-bit at 5 frames is 54, stereo 8-bit at 7 frames is
// 58.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveHeader,
    ::testing::Values(
        HeaderCase{"NeverFormatted", false, 0, 0, 0, 0,
                   "524946462400000057415645666d742010000000010000000000000000000000000000006461746100000000", 44},
        HeaderCase{"Mono8000x8Empty", true, 1, 8000, 8, 0,
                   "524946462400000057415645666d74201000000001000100401f0000401f0000010008006461746100000000", 44},
        HeaderCase{"Mono8000x8OneSecond", true, 1, 8000, 8, 8000,
                   "52494646641f000057415645666d74201000000001000100401f0000401f00000100080064617461401f0000", 8044},
        HeaderCase{"Stereo44100x16", true, 2, 44100, 16, 1000,
                   "52494646c40f000057415645666d7420100000000100020044ac000010b102000400100064617461a00f0000", 4044},
        HeaderCase{"OddLengthPadded", true, 1, 8000, 8, 3,
                   "524946462800000057415645666d74201000000001000100401f0000401f0000010008006461746103000000", 48},
        HeaderCase{"Mono22050x16", true, 1, 22050, 16, 5,
                   "524946462e00000057415645666d742010000000010001002256000044ac000002001000646174610a000000", 54},
        HeaderCase{"Stereo11025x8", true, 2, 11025, 8, 7,
                   "524946463200000057415645666d74201000000001000200112b00002256000002000800646174610e000000", 58}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaveHeaderSize, StaysCanonicalUpToTheLimitThenBecomesRf64)
{
    CWave wave;
    wave.SetFormat(2, 44100, 16);
    const WaveFormatEx f = wave.GetFormat();

    // At exactly the largest canonical data length the header is still the 44-byte form; the frame
    // count is the byte count over the 4-byte stereo 16-bit block.
    const auto canonical = BuildWaveHeader(f, kMaxCanonicalDataBytes, kMaxCanonicalDataBytes / 4);
    ASSERT_EQ(canonical.size(), kCanonicalHeaderSize);
    EXPECT_EQ(canonical, Bytes()
                             .tag("RIFF")
                             .u32(0xFFFFFFF8u)
                             .tag("WAVEfmt ")
                             .u32(16)
                             .fmtBody(2, 44100, 16)
                             .tag("data")
                             .u32(static_cast<std::uint32_t>(kMaxCanonicalDataBytes))
                             .get());

    const std::uint64_t big = std::uint64_t{5} << 30; // 5 GiB
    const auto rf64 = BuildWaveHeader(f, big, big / 4);
    EXPECT_EQ(rf64, Bytes().rf64Header(big + 72, big, big / 4, 2, 44100, 16).get());
    EXPECT_EQ(rf64.size(), kRf64HeaderSize);
    // One byte past the limit is enough to switch to the RF64 header size, whatever the frame
    // count.
    EXPECT_EQ(BuildWaveHeader(f, kMaxCanonicalDataBytes + 1, 0).size(), kRf64HeaderSize);
}

// The RF64 layout checked by an independent reader, on a short take (the
// layout is the same at any length).
TEST(WaveHeaderSize, Rf64IsUnderstoodBySoxi)
{
    // Skipped where soxi is not on the PATH, so the test runs only where the tool exists.
    if (sg::test::runProgram({"sh", "-c", "command -v soxi"}).exitCode != 0)
        GTEST_SKIP() << "soxi not installed";
    TempDir folder;
    const CWave wave = makeWave(2, 44100, 16, 1234);
    // WaveLayout::rf64 forces the RF64 header even for this short take, which would otherwise be
    // written canonically.
    auto file = BuildWaveHeader(wave.GetFormat(), wave.DataBytes(), wave.GetCount(), WaveLayout::rf64);
    file.insert(file.end(), wave.GetData(), wave.GetData() + wave.DataBytes());
    const auto path = folder / "long.wav";
    writeAll(path, file);
    // soxi -s prints the sample count per channel, which must equal the frame count in the ds64
    // chunk.
    const sg::test::ProcessResult soxi = sg::test::runProgram({"soxi", "-s", path.string()});
    ASSERT_EQ(soxi.exitCode, 0) << soxi.err;
    EXPECT_EQ(std::stoull(soxi.out), 1234u);

    // and our own reader takes it back
    MemoryInput in(file);
    CWave back;
    back.Read(in);
    EXPECT_EQ(back.GetCount(), 1234u);
    // Both waves go back through Write, so format, count and data must agree byte for byte
    // whichever layout was read.
    EXPECT_EQ(written(back), written(wave));
}

// --- reading back ---

TEST(WaveReadWrite, RoundTripsEveryFormat)
{
    // 2 channel counts × 4 rates × 2 widths × 3 lengths give 48 runs; 1023 frames of mono 8-bit is
    // an odd byte count, so the pad byte is read back too.
    for (const std::uint16_t channels : {1, 2})
        for (const std::uint32_t rate : {8000u, 11025u, 22050u, 44100u})
            for (const std::uint16_t bits : {8, 16})
                for (const std::uint64_t frames : {0u, 1u, 1023u}) {
                    SCOPED_TRACE(testing::Message() << channels << "/" << rate << "/" << bits << " x" << frames);
                    const CWave original = makeWave(channels, rate, bits, frames);
                    const auto file = written(original);
                    MemoryInput in(file);
                    CWave back;
                    back.Read(in);
                    EXPECT_EQ(back.GetFormat(), original.GetFormat());
                    ASSERT_EQ(back.GetCount(), frames);
                    // Writing the wave read back must reproduce the file it came from exactly.
                    EXPECT_EQ(written(back), file);
                }
}

TEST(WaveReadWrite, SaveThenReadFromDisk)
{
    TempDir folder;
    const CWave original = makeWave(2, 44100, 16, 4410);
    original.Save(folder / "take.wav");
    FileInput in(folder / "take.wav");
    CWave back;
    back.Read(in);
    EXPECT_EQ(back.GetFormat(), original.GetFormat());
    // The bytes on disk are the same as the in-memory Write gives.
    EXPECT_EQ(readAll(folder / "take.wav"), written(original));
}

struct ReadCase {
    const char* name;
    std::vector<std::byte> file;
    bool valid;
    // Checked only for accepted files; refused ones must throw instead.
    std::uint64_t frames; // when valid
};

std::vector<ReadCase> readCases()
{
    // Builds a canonical header up to the "data" tag at 8000 Hz and leaves the data length to each
    // case, so a case can declare a length that disagrees with the bytes that follow.
    auto canonical = [](std::uint16_t channels, std::uint16_t bits, std::uint32_t dataLength) {
        return Bytes()
            .tag("RIFF")
            .u32(36 + dataLength)
            .tag("WAVEfmt ")
            .u32(16)
            .fmtBody(channels, 8000, bits)
            .tag("data");
    };
    // Stereo 16 bit has 4-byte frames, so 8 data bytes are 2 frames.
    const auto good = canonical(2, 16, 8).u32(8).fill(8, 0x11).get();
    // A LIST chunk is accepted after the data but refused before it, and an 18-byte fmt chunk is
    // refused; a 6-byte payload of 4-byte frames, a zero block align, a declared length longer
    // than the bytes present and a declared length near the 32-bit maximum are all refused.
    std::vector<ReadCase> cases{
        {"Valid", good, true, 2},
        {"ListAfterData", canonical(2, 16, 8).u32(8).fill(8, 1).tag("LIST").u32(4).tag("INFO").get(), true, 2},
        {"UnformattedEmpty",
         Bytes().tag("RIFF").u32(36).tag("WAVEfmt ").u32(16).u16(1).fill(14, 0).tag("data").u32(0).get(), true, 0},
        {"Rf64Small", Bytes().rf64Header(84, 8, 2, 2, 8000, 16).fill(8, 2).get(), true, 2},
        {"Empty", {}, false, 0},
        {"EndsInRiffId", Bytes().tag("RI").get(), false, 0},
        {"WrongRiffId", Bytes().tag("RIFX").u32(44).tag("WAVEfmt ").get(), false, 0},
        {"WrongForm", Bytes().tag("RIFF").u32(44).tag("AVI fmt ").get(), false, 0},
        {"EndsInFmt", Bytes().tag("RIFF").u32(44).tag("WAVEfmt ").u32(16).u16(1).u16(2).get(), false, 0},
        {"Fmt18Bytes",
         Bytes().tag("RIFF").u32(46).tag("WAVEfmt ").u32(18).fmtBody(1, 8000, 8).u16(0).tag("data").u32(0).get(), false,
         0},
        {"ListBeforeData",
         Bytes()
             .tag("RIFF")
             .u32(48)
             .tag("WAVEfmt ")
             .u32(16)
             .fmtBody(1, 8000, 8)
             .tag("LIST")
             .u32(4)
             .tag("INFO")
             .tag("data")
             .u32(0)
             .get(),
         false, 0},
        {"EndsInDataLength", canonical(1, 8, 0).u16(0).get(), false, 0},
        {"PartialFrame", canonical(2, 16, 6).u32(6).fill(6, 1).get(), false, 0},
        {"ZeroBlockAlign",
         Bytes()
             .tag("RIFF")
             .u32(40)
             .tag("WAVEfmt ")
             .u32(16)
             .u16(1)
             .u16(0)
             .u32(8000)
             .u32(0)
             .u16(0)
             .u16(0)
             .tag("data")
             .u32(4)
             .fill(4, 1)
             .get(),
         false, 0},
        {"ShorterThanDeclared", canonical(1, 8, 8000).u32(8000).fill(10, 1).get(), false, 0},
        {"HugeDeclaredLength", canonical(1, 8, 0).u32(0xFFFFFFF0u).fill(16, 1).get(), false, 0},
        {"Rf64ShortDs64", Bytes().tag("RF64").u32(0xFFFFFFFFu).tag("WAVE").tag("ds64").u32(8).u64(0).get(), false, 0},
        {"Rf64HugeData", Bytes().rf64Header(0, ~0ull - 3, 0, 1, 8000, 8).fill(8, 2).get(), false, 0},
    };
    return cases;
}

class WaveRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WaveRead, AcceptsOrRefusesLeavingTheWaveUnchanged)
{
    const ReadCase& c = GetParam();
    // A formatted 3-frame wave unlike any case, so a refused read that touched it partly would
    // show.
    const CWave before = makeWave(1, 22050, 16, 3);
    CWave wave = before;
    // The name given to the input is the path every refusal must report.
    MemoryInput in(c.file, "/some/folder/file.wav");
    if (c.valid) {
        wave.Read(in);
        EXPECT_EQ(wave.GetCount(), c.frames);
        return;
    }
    // A refusal must throw WaveFileError with kInvalidFile; falling through the Read is itself a
    // failure.
    try {
        wave.Read(in);
        FAIL() << "read an invalid file";
    } catch (const WaveFileError& e) {
        EXPECT_EQ(e.code(), WaveFileError::kInvalidFile);
        EXPECT_EQ(e.path(), "/some/folder/file.wav");
        EXPECT_EQ(e.cause(), "not a valid WAV file");
    }
    // After a refusal the format and written bytes must equal those of `before`.
    EXPECT_EQ(wave.GetFormat(), before.GetFormat());
    EXPECT_EQ(written(wave), written(before));
}

INSTANTIATE_TEST_SUITE_P(Files, WaveRead, ::testing::ValuesIn(readCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- saving never destroys what was there ---

TEST(WaveSave, ReplacesAnExistingFile)
{
    TempDir folder;
    // An unrelated 100-byte file sits at the target, and the save must replace it whole.
    writeAll(folder / "take.wav", pattern(100));
    const CWave wave = makeWave(1, 8000, 8, 10);
    wave.Save(folder / "take.wav");
    EXPECT_EQ(readAll(folder / "take.wav"), written(wave));
}

TEST(WaveSave, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempDir folder;
    const auto target = folder / "take.wav";
    const auto old = pattern(64);
    writeAll(target, old);

    // A file size limit makes the write fail part way (also for root).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past RLIMIT_FSIZE a write raises SIGXFSZ, which by default ends the process; ignoring it
    // makes the write fail with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // 1000 bytes, well under the 44 + 4000 × 4 = 16044 bytes of the save below.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Stays 0 if Save throws nothing, so the EFBIG check also catches a save that wrongly
    // succeeded.
    int code = 0;
    std::filesystem::path errorPath;
    try {
        makeWave(2, 44100, 16, 4000).Save(target);
    } catch (const WaveFileError& e) {
        code = e.code();
        errorPath = e.path();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(errorPath, target);
    // The old 64 bytes are intact: the failed save never wrote into the target.
    EXPECT_EQ(readAll(target), old);
    // Only the old file remains in the folder, so no temporary copy was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(WaveSave, ErrorsCarryTheCauseAndThePath)
{
    TempDir folder;
    std::filesystem::create_directory(folder / "adir");
    const struct {
        const char* name;
        std::filesystem::path target;
        int code;
    } cases[] = {
        {"missing folder", folder / "missing" / "take.wav", ENOENT},
        {"target is a folder", folder / "adir", EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            makeWave(1, 8000, 8, 10).Save(c.target);
            ADD_FAILURE() << "saved";
        } catch (const WaveFileError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.path(), c.target);
            // The message text must name the path as well as carry it.
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos);
        }
    }
    // The folder that stood at the target is still a folder, not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "adir"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// --- the in-memory containers ---

TEST(SampleBlock, CopyFromStaysInsideBothBuffers)
{
    const auto source = pattern(64);
    const struct {
        const char* name;
        // 0xFFFF is a marker meaning no Allocate call at all.
        std::uint64_t storageCount; // 0xFFFF: no storage
        std::uint32_t storageElement;
        std::uint64_t count;
        std::uint32_t element;
        std::size_t expectCopied;
        std::size_t expectSize;
    } cases[] = {
        {"no storage allocates", 0xFFFF, 0, 5, 4, 20, 20}, {"larger storage is zero-filled", 8, 4, 3, 4, 12, 32},
        {"smaller storage never grows", 2, 4, 5, 4, 8, 8}, {"zero-length storage copies nothing", 0, 4, 5, 4, 0, 0},
        {"wider elements are clamped", 4, 1, 4, 4, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSampleBlock block;
        if (c.storageCount != 0xFFFF) {
            block.Allocate(c.storageCount, c.storageElement);
            // Prefilled with 0xEE, so any byte CopyFrom neither copies nor zeroes fails the loop
            // below.
            std::fill_n(const_cast<std::byte*>(block.GetData()), block.ByteSize(), std::byte{0xEE});
        }
        block.CopyFrom(source.data(), c.count, c.element);
        ASSERT_EQ(block.ByteSize(), c.expectSize);
        // Even zero-length storage counts as storage after CopyFrom.
        ASSERT_TRUE(block.HasStorage());
        for (std::size_t i = 0; i < c.expectSize; ++i) {
            const std::byte expected = i < c.expectCopied ? source[i] : std::byte{0};
            ASSERT_EQ(block.GetData()[i], expected) << i;
        }
    }
}

TEST(Wave, CopiesAreIndependentAndSelfAssignmentKeepsData)
{
    CWave source = makeWave(2, 8000, 16, 10);
    const auto original = written(source);
    CWave copy;
    copy = source;
    EXPECT_EQ(written(copy), original);
    // A different pointer shows the assignment copied the frames instead of sharing them.
    EXPECT_NE(copy.GetData(), source.GetData());
    CWave& alias = copy;
    // Assigning through a reference to the same object is a self-assignment, which must keep the
    // data.
    copy = alias;
    EXPECT_EQ(written(copy), original);
    EXPECT_EQ(written(source), original);
}

TEST(Wave, SetDataCopiesIntoExistingStorageOrAdopts)
{
    CWave wave;
    wave.SetFormat(1, 8000, 16);
    const auto frames = pattern(20);
    // After SetFormat the wave holds empty storage, so copying 10 frames into it copies none and
    // the count stays 0.
    wave.SetData(frames.data(), 10); // emptied storage holds nothing: nothing copied
    EXPECT_EQ(wave.GetCount(), 0u);
    auto storage = AllocateStorage(20);
    std::byte* raw = storage.get();
    // Moving storage in adopts it: the wave's data pointer is that very block.
    wave.SetData(std::move(storage), 10);
    EXPECT_EQ(wave.GetCount(), 10u);
    EXPECT_EQ(wave.GetData(), raw);
}

TEST(Wave, SetFormatDerivesAlignAndRate)
{
    CWave wave;
    wave.SetFormat(2, 44100, 16);
    // Block align is 2 × 16 / 8 = 4 bytes, and the byte rate is 4 × 44100 = 176400; tag 1 is PCM.
    EXPECT_EQ(wave.GetFormat().nBlockAlign, 4);
    EXPECT_EQ(wave.GetFormat().nAvgBytesPerSec, 176400u);
    EXPECT_EQ(wave.GetFormat().wFormatTag, 1);
    EXPECT_EQ(wave.GetCount(), 0u);
    // Formatting leaves empty storage in place, never a null data pointer.
    EXPECT_NE(wave.GetData(), nullptr);
}
