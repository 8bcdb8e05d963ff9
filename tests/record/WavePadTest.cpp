// The pad byte: every way this program finishes a WAV file follows a data
// chunk of odd length with one zero byte, counted in the RIFF size and not
// in the data size; our readers take files with and without it, and never
// take the pad byte for a sample.
#include "record/TakeSpool.h"

#include "platform/audio/SoundPlayer.h"

#include "SndfileInfo.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace sg::record;
using namespace sg::record::test;
namespace fs = std::filesystem;

namespace {

struct Format {
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
};

// What the recorder captures (8 and 16 bits, mono and stereo), and a frame of
// odd length above one byte, which CWave writes as well.
constexpr Format kFormats[] = {
    {"mono8", 1, 8000, 8},      {"stereo8", 2, 22050, 8}, {"mono16", 1, 11025, 16},
    {"stereo16", 2, 44100, 16}, {"mono24", 1, 48000, 24},
};
// Odd and even counts, and one across the spool's 4096-byte buffers.
constexpr std::uint64_t kFrameCounts[] = {0, 1, 2, 3, 1001, 1002, 4097};

CWave makeTake(const Format& format, std::uint64_t frames)
{
    CWave take;
    take.SetFormat(format.channels, format.rate, format.bits);
    const std::uint64_t bytes = frames * take.GetFormat().nBlockAlign;
    auto storage = AllocateStorage(bytes);
    for (std::uint64_t i = 0; i < bytes; ++i)
        storage[i] = static_cast<std::byte>((i * 7 + 3) | 1); // never 0: a pad byte stands out
    take.SetData(std::move(storage), frames);
    return take;
}

std::uint64_t le(const std::vector<std::byte>& file, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::to_integer<std::uint64_t>(file[at + static_cast<std::size_t>(i)]);
    return v;
}

// Pushes the take into a spool in buffers of whole frames, as the recorder does.
void pushTake(TakeSpool& spool, const CWave& take)
{
    const std::uint64_t bytes = take.DataBytes();
    const std::uint64_t buffer = 4096 / take.GetFormat().nBlockAlign * take.GetFormat().nBlockAlign;
    for (std::uint64_t at = 0; at < bytes; at += buffer)
        spool.Push(take.GetData() + at, std::min(buffer, bytes - at));
}

// A spool as a crash leaves it: written, synced, never finished.
fs::path crashedSpool(const fs::path& folder, const CWave& take)
{
    const fs::path path = folder / "take.spool";
    TakeSpool spool(path, take.GetFormat());
    pushTake(spool, take);
    return path; // the destructor stops the writer without finishing
}

std::optional<fs::path> recovered(const fs::path& path)
{
    const RecoveryResult result = RecoverSpool(path);
    if (result.outcome == Recovery::empty)
        return std::nullopt;
    EXPECT_EQ(result.outcome, Recovery::recovered) << "errno " << result.failure.code;
    return path;
}

// One way the program finishes a file: writes `take` into `folder` and
// answers the finished file (nothing when it makes no file of that take).
struct Writer {
    const char* name;
    bool rf64;
    bool recorderFormatsOnly; // recovery leaves a spool of any other format alone
    std::function<std::optional<fs::path>(const fs::path& folder, const CWave& take)> write;
};

void PrintTo(const Writer& writer, std::ostream* out)
{
    *out << writer.name;
}

std::vector<Writer> writers()
{
    return {
        {"Save", false, false,
         [](const fs::path& folder, const CWave& take) -> std::optional<fs::path> {
             EXPECT_TRUE(take.Save(folder / "take.wav"));
             return folder / "take.wav";
         }},
        // The layout a spool past 4 GiB is copied into, written from its parts.
        {"Rf64", true, false,
         [](const fs::path& folder, const CWave& take) -> std::optional<fs::path> {
             MemoryOutput out;
             out.write(BuildWaveHeader(take.GetFormat(), take.DataBytes(), take.GetCount(), WaveLayout::rf64));
             out.write(std::span<const std::byte>(take.GetData(), take.DataBytes()));
             WriteWavePad(out, take.DataBytes());
             writeAll(folder / "take.wav", out.bytes());
             return folder / "take.wav";
         }},
        {"SpoolFinished", false, false,
         [](const fs::path& folder, const CWave& take) -> std::optional<fs::path> {
             TakeSpool spool(folder / "take.spool", take.GetFormat());
             pushTake(spool, take);
             EXPECT_TRUE(spool.Finish());
             return spool.Path();
         }},
        // The copy a save across filesystems and a save after a write error make.
        {"SpoolCopied", false, false,
         [](const fs::path& folder, const CWave& take) -> std::optional<fs::path> {
             TakeSpool spool(folder / "take.spool", take.GetFormat());
             pushTake(spool, take);
             EXPECT_TRUE(spool.Finish());
             EXPECT_TRUE(spool.SaveTo(folder / "copy.wav"));
             return folder / "copy.wav";
         }},
        {"RecoveredAfterACrash", false, true,
         [](const fs::path& folder, const CWave& take) { return recovered(crashedSpool(folder, take)); }},
        // Killed before its first sync (the header says no data) while a
        // frame was half written: the cut frame's bytes are no pad byte.
        {"RecoveredCutMidFrame", false, true,
         [](const fs::path& folder, const CWave& take) {
             const fs::path path = crashedSpool(folder, take);
             auto file = readAll(path);
             const auto header = BuildWaveHeader(take.GetFormat(), 0, 0, WaveLayout::fitting, WaveEnd::growing);
             std::copy(header.begin(), header.end(), file.begin());
             file.insert(file.end(), take.GetFormat().nBlockAlign - 1u, std::byte{0x77});
             writeAll(path, file);
             return recovered(path);
         }},
        // Finished, then left by a crash before it was moved to its name.
        {"RecoveredWhenFinished", false, true,
         [](const fs::path& folder, const CWave& take) {
             {
                 TakeSpool spool(folder / "take.spool", take.GetFormat());
                 pushTake(spool, take);
                 EXPECT_TRUE(spool.Finish());
             }
             return recovered(folder / "take.spool");
         }},
        // Finished by an earlier version, without the pad byte, then left.
        {"RecoveredWhenFinishedWithoutPad", false, true,
         [](const fs::path& folder, const CWave& take) {
             MemoryOutput out;
             out.write(BuildWaveHeader(take.GetFormat(), take.DataBytes(), 0, WaveLayout::fitting, WaveEnd::growing));
             out.write(std::span<const std::byte>(take.GetData(), take.DataBytes()));
             writeAll(folder / "take.spool", out.bytes());
             return recovered(folder / "take.spool");
         }},
    };
}

bool playable(const WaveFormatEx& format)
{
    return format.wBitsPerSample == 8 || format.wBitsPerSample == 16;
}

// The formats the recorder captures, the only ones a spool holds.
bool recorded(const Format& format)
{
    return format.bits == 8 || format.bits == 16;
}

// Our readers take back exactly the frames of `take`.
void expectReadBack(const fs::path& path, const CWave& take)
{
    FileInput in(path);
    CWave back;
    ASSERT_NO_THROW(back.Read(in));
    EXPECT_EQ(back.GetFormat(), take.GetFormat());
    ASSERT_EQ(back.GetCount(), take.GetCount());
    EXPECT_TRUE(std::equal(take.GetData(), take.GetData() + take.DataBytes(), back.GetData()));
    if (!playable(take.GetFormat()))
        return;
    const auto sound = sg::audio::readWavSound(path);
    ASSERT_TRUE(sound) << "the player refused it";
    ASSERT_EQ(sound->frames.size(), take.DataBytes()) << "the player plays no pad byte";
    EXPECT_TRUE(std::equal(sound->frames.begin(), sound->frames.end(), take.GetData()));
}

void expectFinished(const fs::path& path, const CWave& take, bool rf64)
{
    const auto file = readAll(path);
    const std::uint64_t dataBytes = take.DataBytes();
    const std::size_t header = rf64 ? kRf64HeaderSize : kCanonicalHeaderSize;
    ASSERT_EQ(file.size(), header + dataBytes + WavePadBytes(dataBytes)) << "header, frames, pad byte";
    if (rf64) {
        EXPECT_EQ(le(file, 4, 4), 0xFFFFFFFFu);
        EXPECT_EQ(le(file, 20, 8), file.size() - 8) << "the ds64 RIFF size";
        EXPECT_EQ(le(file, 28, 8), dataBytes) << "the ds64 data size";
    } else {
        EXPECT_EQ(le(file, 4, 4), file.size() - 8) << "the RIFF size";
        EXPECT_EQ(le(file, 40, 4), dataBytes) << "the data size";
    }
    EXPECT_TRUE(std::equal(take.GetData(), take.GetData() + dataBytes, file.begin() + static_cast<long>(header)));
    if (WavePadBytes(dataBytes) != 0) {
        EXPECT_EQ(file.back(), std::byte{0}) << "the pad byte";
    }
    expectReadBack(path, take);
}

// Every take of the table, written by `writer` into a folder of its own
// under `root`, with the take it holds.
std::vector<std::pair<fs::path, CWave>> writeTable(const fs::path& root, const Writer& writer)
{
    std::vector<std::pair<fs::path, CWave>> files;
    for (const Format& format : kFormats) {
        if (writer.recorderFormatsOnly && !recorded(format))
            continue;
        for (const std::uint64_t frames : kFrameCounts) {
            SCOPED_TRACE(std::string(format.name) + " x" + std::to_string(frames));
            const fs::path folder = root / (std::string(format.name) + "-" + std::to_string(frames));
            fs::create_directories(folder);
            CWave take = makeTake(format, frames);
            if (const auto path = writer.write(folder, take)) {
                files.emplace_back(*path, std::move(take));
            } else {
                EXPECT_EQ(frames, 0u) << "only an empty spool is no file";
            }
        }
    }
    return files;
}

class WavePad : public ::testing::TestWithParam<Writer> {};

TEST_P(WavePad, OddDataIsFollowedByAZeroByteThatOnlyTheRiffSizeCounts)
{
    TempDir root;
    for (const auto& [path, take] : writeTable(root.path(), GetParam())) {
        SCOPED_TRACE(path.parent_path().filename().string());
        expectFinished(path, take, GetParam().rf64);
    }
}

// libsndfile, an independent reader, reads every file whole and finds its
// sizes consistent. (It says nothing of a missing pad byte: the files
// without one above read the same to it.)
TEST_P(WavePad, SndfileInfoFindsNothingAmiss)
{
    if (!sg::test::haveSndfileInfo())
        GTEST_SKIP() << "sndfile-info is not installed (Debian package sndfile-programs)";
    TempDir root;
    for (const auto& [path, take] : writeTable(root.path(), GetParam())) {
        SCOPED_TRACE(path.parent_path().filename().string());
        const auto info = sg::test::runSndfileInfo(path);
        ASSERT_TRUE(info) << "sndfile-info did not run";
        EXPECT_TRUE(info->complaints.empty()) << info->output;
        EXPECT_EQ(info->frames, take.GetCount()) << info->output;
        ASSERT_TRUE(info->length && info->riffSize && info->dataSize) << info->output;
        EXPECT_EQ(*info->riffSize, *info->length - 8) << info->output;
        EXPECT_EQ(*info->dataSize, take.DataBytes()) << info->output;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, WavePad, ::testing::ValuesIn(writers()),
                         [](const auto& info) { return std::string(info.param.name); });

// A growing spool ends with its last frame: no pad byte in the middle of the
// take, and a RIFF size that does not count one.
TEST(WavePadSpool, AGrowingSpoolCarriesNoPadByte)
{
    TempDir folder;
    const CWave take = makeTake(kFormats[0], 1001);
    const fs::path path = crashedSpool(folder.path(), take);
    const auto file = readAll(path);
    ASSERT_EQ(file.size(), kCanonicalHeaderSize + 1001);
    EXPECT_EQ(le(file, 4, 4), kCanonicalHeaderSize - 8 + 1001);
    EXPECT_EQ(le(file, 40, 4), 1001u);
}

// --- files written without the pad byte (by earlier versions, by others) ---

TEST(WavePadRead, FilesWithoutThePadByteReadTheSame)
{
    TempDir folder;
    for (const Format& format : kFormats) {
        for (const bool rf64 : {false, true}) {
            const CWave take = makeTake(format, 3);
            SCOPED_TRACE(std::string(format.name) + (rf64 ? " RF64" : " RIFF"));
            MemoryOutput out;
            out.write(BuildWaveHeader(take.GetFormat(), take.DataBytes(), take.GetCount(),
                                      rf64 ? WaveLayout::rf64 : WaveLayout::fitting, WaveEnd::growing));
            out.write(std::span<const std::byte>(take.GetData(), take.DataBytes()));
            writeAll(folder / "old.wav", out.bytes());
            expectReadBack(folder / "old.wav", take);
        }
    }
}

} // namespace
