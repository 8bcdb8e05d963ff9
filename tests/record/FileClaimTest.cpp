// Names are claimed without ever replacing a file, on one filesystem and
// across two (a spool folder and a desktop on two disks), also while a
// second process claims the same name.
#include "record/FileClaim.h"
#include "record/SpoolFolder.h"
#include "record/TakeSpool.h"
#include "record/WaveRecord.h"

#include "TestFiles.h"
#include "TwoFilesystems.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sg::record;
using namespace sg::record::test;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A second process that, the moment a file appears in the folder of
// `target` (the save's temporary copy), claims `target` for its own file
// `own` the way every save does. Forked before the test starts a thread.
class Racer {
public:
    Racer(const fs::path& own, const fs::path& target)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int watch = ::inotify_init1(IN_CLOEXEC);
            (void)::inotify_add_watch(watch, target.parent_path().c_str(), IN_CREATE);
            (void)::write(ready[1], "r", 1);
            char events[4096];
            (void)::read(watch, events, sizeof events);
            int error = 0;
            ::_exit(MoveWithoutReplacing(own, target, error) == Claim::claimed ? 0 : 1);
        }
        char answer = 0;
        (void)::read(ready[0], &answer, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // Waits for the racer: true when it claimed the name.
    bool claimed()
    {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
};

} // namespace

TEST(FileClaim, ANameIsClaimedOnOneFilesystemAndAcrossTwoAndNeverReplaced)
{
    TwoFilesystems disks;
    if (!disks.ready())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    struct Case {
        const char* name;
        bool acrossFilesystems;
        bool targetExists;
        Claim expected;
    };
    const Case cases[] = {
        {"one filesystem, free name", false, false, Claim::claimed},
        {"one filesystem, name taken", false, true, Claim::taken},
        {"two filesystems, free name", true, false, Claim::claimed},
        {"two filesystems, name taken", true, true, Claim::taken},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path from = disks.first() / ("take-" + std::to_string(row) + ".wav");
        const fs::path to = (c.acrossFilesystems ? disks.second() : disks.first()) / (std::to_string(row++) + ".wav");
        writeAll(from, fromHex("0102030405"));
        if (c.targetExists)
            writeAll(to, fromHex("AA"));
        int error = 0;
        EXPECT_EQ(MoveWithoutReplacing(from, to, error), c.expected);
        EXPECT_EQ(readAll(to), c.targetExists ? fromHex("AA") : fromHex("0102030405"));
        EXPECT_EQ(fs::exists(from), c.targetExists) << "the file is moved, or left where it was";
    }
    EXPECT_EQ(namesIn(disks.second()).size(), 2u) << "no temporary copy is left behind";
    int error = 0;
    writeAll(disks.first() / "x", fromHex("01"));
    EXPECT_EQ(RenameWithoutReplacing(disks.first() / "x", disks.second() / "x", error), Claim::failed);
    EXPECT_EQ(error, EXDEV);
}

// A spool left by a killed window in a state folder on one disk becomes a
// numbered take on a desktop on another, next to a take already there.
TEST(FileClaim, ACrashedTakeIsRecoveredOntoADesktopOnAnotherFilesystem)
{
    TwoFilesystems disks;
    if (!disks.ready())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    writeAll(disks.second() / "1.wav", fromHex("AA"));
    {
        TakeSpool left(disks.first() / "take-1-0.spool", formatOf(2, 44100, 16));
        const std::vector<std::byte> frames(2000, std::byte{7});
        left.Push(frames.data(), frames.size());
    } // the writer stops; the file stays as a crash leaves it
    const auto found = RecoverSpoolFolder(disks.first(), [&](const fs::path& recovered) {
        return ClaimFirstFree(recovered, [&](int n) { return disks.second() / (std::to_string(n) + ".wav"); });
    });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].failure.failed());
    EXPECT_EQ(found[0].placed, disks.second() / "2.wav");
    EXPECT_EQ(readAll(disks.second() / "2.wav").size(), 44u + 2000u);
    EXPECT_EQ(readAll(disks.second() / "1.wav"), fromHex("AA"));
    EXPECT_FALSE(fs::exists(disks.first() / "take-1-0.spool")) << "recovered once, not again at the next start";
}

// A second process claims the name while the take is being copied to it:
// the save answers that the name is taken and the other take stays whole.
TEST(FileClaim, ASaveNeverReplacesATakeAnotherProcessClaimsDuringTheCopy)
{
    TwoFilesystems disks;
    if (!disks.ready())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    struct Case {
        const char* name;
        bool spooled; // spool on the first filesystem, take saved onto the second
    };
    const Case cases[] = {{"spooled take across filesystems", true}, {"take in memory", false}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = disks.second() / ("row" + std::to_string(row++));
        fs::create_directories(folder);
        const fs::path target = folder / "1.wav";
        writeAll(disks.second() / "other.wav", fromHex("5A5A"));
        Racer racer(disks.second() / "other.wav", target); // before any thread starts
        sg::audio::SimulatedWaveIn input;
        WaveRecord record(input);
        ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
        record.SetSpool(c.spooled ? disks.first() / ("take-" + std::to_string(row) + ".spool") : fs::path());
        ASSERT_TRUE(record.StartRecording());
        const std::vector<std::int16_t> samples(1'000'000, 3); // 4 MB: a copy that takes a while
        input.pushSamples(samples);
        ASSERT_TRUE(record.StopRecording());
        const bool saved = record.SaveRecording(target, false);
        const bool otherClaimed = racer.claimed();
        // On a loaded machine the save may link its copy before the other
        // process gets to run: then the other process is the one refused.
        // Either way exactly one of them holds the name, whole.
        EXPECT_NE(saved, otherClaimed) << "exactly one of the two claims the name";
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"1.wav"}) << "no temporary copy is left behind";
        if (saved) {
            EXPECT_EQ(readAll(target).size(), 44u + 4'000'000u) << "our take, whole";
            EXPECT_EQ(readAll(disks.second() / "other.wav"), fromHex("5A5A")) << "the other take stays where it was";
            continue;
        }
        EXPECT_EQ(record.Failure().kind, TakeFailureKind::nameTaken);
        EXPECT_EQ(readAll(target), fromHex("5A5A")) << "the other process's take is never replaced";
        ASSERT_TRUE(record.SaveRecording(folder / "2.wav", false)) << "the take stays and is saved under the next name";
        EXPECT_EQ(readAll(folder / "2.wav").size(), 44u + 4'000'000u);
    }
}
