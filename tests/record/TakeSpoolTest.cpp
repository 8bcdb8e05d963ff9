/*
 * Tests TakeSpool, which streams a take's frames into a WAV file on disk, the recovery of spools a
 * dead process left behind, and WaveRecord recording through a spool. Frames come from
 * countingFrames, whose bytes depend on their position, so a lost, doubled or moved byte shows in
 * a comparison. le32 reads the header's size fields at offsets 4 and 40. Durability is checked by
 * polling against deadlines instead of fixed sleeps. Write errors are forced by lowering the
 * file-size limit with SIGXFSZ ignored, and each such test restores both before its assertions.
 */
#include "record/TakeSpool.h"
#include "record/SpoolFolder.h"

#include "RecordFixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace sg::record;
using namespace sg::record::test;

namespace {

// `frames` frames of 2-channel 16-bit sound whose bytes count up.
std::vector<std::byte> countingFrames(std::size_t frames)
{
    // Four bytes per frame: two channels of 16-bit samples.
    std::vector<std::byte> bytes(frames * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::byte>(i * 7 + 3);
    return bytes;
}

// Pushes `bytes` in 4096-byte buffers, as the capture engine does.
void pushInBuffers(TakeSpool& spool, const std::vector<std::byte>& bytes)
{
    // The last buffer holds what is left: 10000 frames are 40000 bytes, so nine buffers of 4096
    // and one of 3136.
    for (std::size_t at = 0; at < bytes.size(); at += 4096)
        spool.Push(bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
}

std::uint32_t le32(const std::vector<std::byte>& file, std::size_t at)
{
    std::uint32_t v = 0;
    // Little-endian, built from the top byte down: bytes 20 4E 00 00 at `at` give 0x00004E20 =
    // 20000.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint32_t>(file[at + static_cast<std::size_t>(i)]);
    return v;
}

ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat info {};
    // 0 when stat fails.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(TakeSpool, FinishedSpoolIsTheCanonicalFileOfItsFrames)
{
    TempDir folder;
    const auto frames = countingFrames(10000);
    TakeSpool spool(folder / "a.spool", formatOf(2, 44100, 16));
    pushInBuffers(spool, frames);
    ASSERT_TRUE(spool.Finish());
    // After Finish the spool must equal, byte for byte, what CWave writes into memory for the same
    // 10000 frames.
    CWave wave;
    wave.SetFormat(2, 44100, 16);
    auto storage = std::make_shared_for_overwrite<std::byte[]>(frames.size());
    std::memcpy(storage.get(), frames.data(), frames.size());
    wave.SetData(std::move(storage), 10000);
    MemoryOutput expected;
    wave.Write(expected);
    EXPECT_EQ(readAll(folder / "a.spool"), expected.bytes()) << "44-byte header, byte for byte";
}

TEST(TakeSpool, FramesBecomeDurableWithinASecondAndTheHeaderCoversThem)
{
    TempDir folder;
    TakeSpool spool(folder / "a.spool", formatOf(2, 44100, 16));
    pushInBuffers(spool, countingFrames(5000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // DurableFrames must reach 5000 on its own within a second, with no Finish; the loop stops
    // early once it does.
    while (spool.DurableFrames() < 5000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(spool.DurableFrames(), 5000u);
    // The header follows the sync.
    const auto headerDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // The data size at offset 40, or 0 while the file is still shorter than its header.
    const auto headerDataBytes = [&] {
        const auto bytes = readAll(folder / "a.spool");
        return bytes.size() >= 44 ? le32(bytes, 40) : 0u;
    };
    while (headerDataBytes() < 20000u && std::chrono::steady_clock::now() < headerDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto file = readAll(folder / "a.spool");
    ASSERT_EQ(file.size(), 44u + 20000u);
    EXPECT_EQ(le32(file, 40), 20000u);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 20000 data
    // bytes.
    EXPECT_EQ(le32(file, 4), 36u + 20000u);
}

TEST(TakeSpool, FrameLimitKeepsExactlyThatManyFrames)
{
    TempDir folder;
    // A 4096-byte buffer is 1024 frames, so the limit of 1234 falls inside the second pushed
    // buffer, and the spool must split it to hold exactly 4936 data bytes.
    TakeSpool spool(folder / "a.spool", formatOf(2, 44100, 16), 1234);
    pushInBuffers(spool, countingFrames(5000));
    ASSERT_TRUE(spool.Finish());
    EXPECT_EQ(spool.TotalFrames(), 1234u);
    EXPECT_EQ(readAll(folder / "a.spool").size(), 44u + 1234u * 4u);
}

TEST(TakeSpool, ALiveSpoolIsNeverRecovered)
{
    TempDir folder;
    TakeSpool spool(folder / "a.spool", formatOf(2, 44100, 16));
    pushInBuffers(spool, countingFrames(100));
    // Recovery refuses a spool whose TakeSpool still exists, even though it already holds frames.
    EXPECT_EQ(RecoverSpool(folder / "a.spool").outcome, Recovery::live);
}

// A spool cut at any byte (a power loss) recovers its whole frames only.
TEST(TakeSpool, TruncatedSpoolsRecoverTheirWholeFrames)
{
    TempDir folder;
    const auto frames = countingFrames(3000);
    {
        TakeSpool spool(folder / "whole.spool", formatOf(2, 44100, 16));
        pushInBuffers(spool, frames);
    } // the process "dies": no Finish
    const auto whole = readAll(folder / "whole.spool");
    // Without Finish the file still holds the header and all 12000 data bytes.
    ASSERT_EQ(whole.size(), 44u + frames.size());

    std::mt19937 random(12345);
    // Hand-picked cuts: inside the header (0, 1, 43), the bare header (44), part of the first
    // frame (45, 47), exactly one frame (48), one byte short of the end, and the whole file. The
    // fixed seed keeps the 40 random cuts the same on every run.
    std::vector<std::size_t> cuts = {0, 1, 43, 44, 45, 47, 48, whole.size() - 1, whole.size()};
    for (int i = 0; i < 40; ++i)
        cuts.push_back(std::uniform_int_distribution<std::size_t>(0, whole.size())(random));
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        const auto path = folder / "cut.spool";
        // Each cut overwrites the same file, which recovery then rewrites in place.
        writeAll(path, std::vector<std::byte>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        const RecoveryResult result = RecoverSpool(path);
        // Cut 47 gives (47 - 44) / 4 = 0 whole frames and counts as empty; cut 48 gives 1; any cut
        // inside the header also gives 0.
        const std::size_t wholeFrames = cut < 44 ? 0 : (cut - 44) / 4;
        if (wholeFrames == 0) {
            EXPECT_EQ(result.outcome, Recovery::empty);
            continue;
        }
        ASSERT_EQ(result.outcome, Recovery::recovered) << "errno " << result.failure.code;
        EXPECT_EQ(result.frames, wholeFrames);
        const auto file = readAll(path);
        // Recovery trims the partial frame and rewrites the data size to match: cut 50 leaves 44 +
        // 4 bytes and a data size of 4.
        ASSERT_EQ(file.size(), 44u + wholeFrames * 4);
        EXPECT_EQ(le32(file, 40), wholeFrames * 4);
        EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), frames.begin()));
        FileInput in(path);
        CWave read;
        // The recovered file must also parse as a WAV.
        EXPECT_NO_THROW(read.Read(in));
    }
}

TEST(TakeSpool, GarbageIsLeftAloneWithoutACrash)
{
    TempDir folder;
    writeAll(folder / "junk.spool", std::vector<std::byte>(100, std::byte{0x5A}));
    // Bytes that form no WAV header and a path that does not exist both give failed, not empty.
    EXPECT_EQ(RecoverSpool(folder / "junk.spool").outcome, Recovery::failed);
    EXPECT_EQ(RecoverSpool(folder / "missing.spool").outcome, Recovery::failed);
}

// A spool's header names a format the recorder records: any other would be
// recovered as a take that no player plays, so such a file is left alone.
TEST(TakeSpool, ASpoolOfAFormatTheRecorderNeverRecordsIsLeftAlone)
{
    struct Case {
        const char* name;
        WaveFormatEx format; // tag, channels, rate, bytes per second, frame size, bits
    };
    // Each case differs from formatOf(2, 44100, 16), which is tag 1, 2 channels, 44100 Hz, 176400
    // bytes per second, frame size 4 and 16 bits, in one or two fields.
    const Case cases[] = {
        {"12 bits in one byte", {1, 2, 44100, 176400, 1, 12}},
        {"float samples", {3, 2, 44100, 176400, 4, 16}},
        {"three channels", {1, 3, 44100, 264600, 6, 16}},
        {"48000 Hz", {1, 2, 48000, 192000, 4, 16}},
        {"frame size of another format", {1, 2, 44100, 176400, 2, 16}},
        {"byte rate of another format", {1, 2, 44100, 1, 4, 16}},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "take-1-0.spool";
        std::vector<std::byte> file = BuildWaveHeader(c.format, 0, 0);
        const auto frames = countingFrames(10);
        file.insert(file.end(), frames.begin(), frames.end());
        writeAll(path, file);
        const RecoveryResult result = RecoverSpool(path);
        EXPECT_EQ(result.outcome, Recovery::failed);
        // A refused file keeps every byte, header included.
        EXPECT_EQ(readAll(path), file);
    }
}

TEST(TakeSpool, FolderRecoveryPlacesDeadSpoolsRemovesEmptyOnesAndSkipsLiveOnes)
{
    TempDir folder;
    TempDir destination;
    {
        TakeSpool dead(folder / "dead.spool", formatOf(2, 44100, 16));
        pushInBuffers(dead, countingFrames(500));
    }
    {
        TakeSpool empty(folder / "empty.spool", formatOf(2, 44100, 16));
    }
    TakeSpool live(folder / "live.spool", formatOf(2, 44100, 16));
    writeAll(folder / "other.wav", fromHex("00"));

    // RecoverSpoolFolder asks the callback for each dead spool's destination; ClaimFirstFree here
    // yields recovered-1.wav in the empty destination folder.
    const auto found = RecoverSpoolFolder(folder.path(), [&](const std::filesystem::path& p) {
        return ClaimFirstFree(p, [&](int n) { return destination / ("recovered-" + std::to_string(n) + ".wav"); });
    });
    // Only the dead spool is placed, its 500 frames as 2000 data bytes; the empty spool is
    // deleted, while the live spool and other.wav stay.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].frames, 500u);
    EXPECT_EQ(found[0].placed, destination / "recovered-1.wav");
    EXPECT_EQ(readAll(destination / "recovered-1.wav").size(), 44u + 2000u);
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.spool"));
    EXPECT_FALSE(std::filesystem::exists(folder / "dead.spool"));
    EXPECT_TRUE(std::filesystem::exists(folder / "live.spool"));
    EXPECT_TRUE(std::filesystem::exists(folder / "other.wav"));
}

// A file that may not grow (the file-size limit stands in for a full disk):
// the write error is told, nothing captured is lost, the whole take is saved.
TEST(TakeSpool, WriteErrorKeepsTheRestInMemoryAndSavesTheWholeTake)
{
    TempDir folder;
    const auto frames = countingFrames(60000); // 240000 bytes
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Ignored, SIGXFSZ no longer ends the process when a write passes the limit; the write fails
    // with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    TakeSpool spool(folder / "a.spool", formatOf(2, 44100, 16));
    struct rlimit small = before;
    // 100000 bytes hold the header and less than half of the 240000 data bytes.
    small.rlim_cur = 100000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    pushInBuffers(spool, frames);
    const bool finished = spool.Finish();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(finished);
    EXPECT_TRUE(spool.HasWriteError());
    EXPECT_NE(spool.WriteErrorCode(), 0);
    const auto partial = readAll(folder / "a.spool");
    ASSERT_GE(partial.size(), 44u);
    EXPECT_EQ(le32(partial, 40), partial.size() - 44) << "the spool stays a valid WAV of its durable part";
    // SaveTo must write the whole take, including the frames the spool could not get onto disk.
    spool.SaveTo(folder / "whole.wav");
    const auto whole = readAll(folder / "whole.wav");
    ASSERT_EQ(whole.size(), 44u + frames.size());
    EXPECT_TRUE(std::equal(whole.begin() + 44, whole.end(), frames.begin()));
}

using SpooledRecordTest = RecordFixture;

TEST_F(SpooledRecordTest, SaveRenamesTheSpoolAndASecondSaveWritesTheSameFile)
{
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    record.SetSpool(folder / "take.spool");
    ASSERT_TRUE(record.StartRecording());
    push(5000);
    // Taken while the spool is still open; the same inode under 1.wav shows the save renamed it.
    const ino_t spoolInode = inodeOf(folder / "take.spool");
    ASSERT_TRUE(record.SaveRecording(folder / "1.wav", false));
    EXPECT_EQ(inodeOf(folder / "1.wav"), spoolInode) << "a rename, not a copy";
    EXPECT_FALSE(std::filesystem::exists(folder / "take.spool"));
    // The spool is gone by now, yet a second save must produce identical bytes.
    ASSERT_TRUE(record.SaveRecording(folder / "2.wav", false));
    EXPECT_EQ(readAll(folder / "1.wav"), readAll(folder / "2.wav"));
    // The fixture's mono samples appear on both channels, counting from sample 0.
    EXPECT_EQ(savedFrames(folder / "1.wav"), expectedFrames(0, 5000, 2));
}

TEST_F(SpooledRecordTest, SaveNeverReplacesAFileThatAppearedAndTheTakeStays)
{
    // No SetRecordFormat here: the saved take is checked as one channel of 16-bit samples.
    record.SetSpool(folder / "take.spool");
    ASSERT_TRUE(record.StartRecording());
    push(3000);
    ASSERT_TRUE(record.StopRecording());
    writeAll(folder / "taken.wav", fromHex("00112233"));
    // The name appeared after the take was stopped; saving to it fails and keeps its 4 bytes, and
    // the take can still be saved under another name.
    EXPECT_FALSE(record.SaveRecording(folder / "taken.wav", false));
    EXPECT_EQ(readAll(folder / "taken.wav"), fromHex("00112233"));
    ASSERT_TRUE(record.SaveRecording(folder / "free.wav", false));
    EXPECT_EQ(savedFrames(folder / "free.wav"), expectedFrames(0, 3000, 1));
}

TEST_F(SpooledRecordTest, AStartDropsTheUnsavedSpoolAndAnUnsavedTakeOutlivesTheRecorder)
{
    record.SetSpool(folder / "take.spool");
    ASSERT_TRUE(record.StartRecording());
    push(3000);
    ASSERT_TRUE(record.StartRecording()); // the earlier take is dropped, its spool replaced
    push(100);
    {
        sg::audio::SimulatedWaveIn input;
        // A second recorder on its own simulated input, fed 700 frames of value 5.
        WaveRecord other(input);
        other.SetSpool(folder / "other.spool");
        ASSERT_TRUE(other.StartRecording());
        std::vector<std::int16_t> samples(700, 5);
        input.pushSamples(samples);
    } // destroyed without a save: the take stays on disk for recovery
    const RecoveryResult result = RecoverSpool(folder / "other.spool");
    EXPECT_EQ(result.outcome, Recovery::recovered);
    EXPECT_EQ(result.frames, 700u);
    ASSERT_TRUE(record.SaveRecording(folder / "take.wav", false));
    // Only the second take remains: 100 frames starting at sample 3000, where the fixture's
    // counter stood.
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(3000, 100, 1));
}

// A disk-write error during a spooled take: the save writes the whole take,
// and the partial spool goes with it, so no start recovers it a second time.
TEST_F(SpooledRecordTest, ATakeSavedAfterAWriteErrorLeavesNoSpoolToRecover)
{
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The spool is created under the normal limit; the 100000-byte limit applies from the push on.
    record.SetSpool(folder / "take.spool");
    ASSERT_TRUE(record.StartRecording());
    struct rlimit small = before;
    small.rlim_cur = 100000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    push(60000); // 240000 bytes
    const bool stopped = record.StopRecording();
    // Finish is called directly while the small limit still holds, so the disk write fails.
    const bool written = record.Spool()->Finish();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(written);

    ASSERT_TRUE(record.SaveRecording(folder / "1.wav", false));
    EXPECT_EQ(savedFrames(folder / "1.wav"), expectedFrames(0, 60000, 2));
    EXPECT_FALSE(std::filesystem::exists(folder / "take.spool"));
    // The callback returns each spool's own path; an empty result means no spool is left in the
    // folder to recover.
    EXPECT_TRUE(RecoverSpoolFolder(folder.path(), [](const std::filesystem::path& p) { return p; }).empty());
    ASSERT_TRUE(record.SaveRecording(folder / "2.wav", false)) << "a second save of the take still reads it";
    EXPECT_EQ(readAll(folder / "1.wav"), readAll(folder / "2.wav"));
}
