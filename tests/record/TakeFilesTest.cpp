// The take-output policy both front ends share: the window's numbering with
// its edges, recovery from every spool place, the spool places themselves.
#include "record/TakeFiles.h"
#include "record/TakeSpool.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace sg::record;
using namespace sg::record::test;

namespace {

namespace fs = std::filesystem;
constexpr int kLargest = std::numeric_limits<int>::max();

// A spool as a killed window leaves it, holding `frames` frames.
void leaveSpool(const fs::path& path, std::size_t frames)
{
    fs::create_directories(path.parent_path());
    TakeSpool left(path, formatOf(2, 44100, 16));
    const std::vector<std::byte> bytes(frames * 4, std::byte{9});
    left.Push(bytes.data(), bytes.size());
}

} // namespace

TEST(TakeFiles, NextFreeNumberFollowsTheCounterWithItsEdges)
{
    struct Case {
        const char* name;
        int last;
        std::set<int> taken;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"after the counter", 4, {}, 5},
        {"skips taken numbers", 4, {5, 6}, 7},
        {"no counter yet", 0, {1}, 2},
        {"a negative counter counts as 0", -7, {1}, 2},
        {"the most negative counter", std::numeric_limits<int>::min(), {}, 1},
        {"the largest counter starts again from 1", kLargest, {1, 2}, 3},
        {"the largest number itself", kLargest - 1, {}, kLargest},
        {"past the largest, the first free one from 1", kLargest - 1, {kLargest, 1}, 2},
        {"free numbers above come before those below", 3, {4, 5}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextFreeNumber(c.last, [&](int n) { return !c.taken.contains(n); }), c.expected);
    }
}

// Every number taken: the search looks at all 2147483647 of them once and
// gives up (seconds of work, no thread: left out of the sanitizer runs).
TEST(TakeFiles, NoFreeNumberAtAll)
{
    EXPECT_EQ(NextFreeNumber(5, [](int) { return false; }), std::nullopt);
}

// The counter at the edges of int: recovered takes get the numbers a save
// would, never a negative one, never over a take.
TEST(TakeFiles, RecoveredTakesAreNumberedAsTheWindowSavesThem)
{
    struct Case {
        const char* name;
        int counter;
        std::vector<std::string> present;
        std::vector<std::string> expected; // in the order found
        int last;
    };
    const Case cases[] = {
        {"after the counter", 4, {}, {"5.wav"}, 5},
        {"the counter at the largest int", kLargest, {"1.wav"}, {"2.wav"}, 2},
        {"a negative counter", -3, {"1.wav"}, {"2.wav"}, 2},
        {"the next numbers taken", 7, {"8.wav", "9.wav"}, {"10.wav"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        sg::test::ScopedEnv env("XDG_STATE_HOME", home.file("state"));
        env.set("TMPDIR", home.file("tmp"));
        const fs::path recordings = home / "Record";
        fs::create_directories(recordings);
        for (const std::string& name : c.present)
            writeAll(recordings / name, fromHex("AA"));
        leaveSpool(home / "state/songguo-mic/spool/take-1-0.spool", 100);
        int last = c.counter;
        const auto found = RecoverNumberedTakes(recordings, last);
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].placed, recordings / c.expected[i]);
            EXPECT_EQ(readAll(found[i].placed).size(), 44u + 400u);
        }
        EXPECT_EQ(last, c.last);
        for (const std::string& name : c.present)
            EXPECT_EQ(readAll(recordings / name), fromHex("AA")) << name << " is never written over";
    }
}

// A take spools in the first place that works; recovery looks in all of
// them, in their order, and numbers the takes one after the other.
TEST(TakeFiles, RecoveryLooksInEverySpoolPlace)
{
    TempDir home;
    sg::test::ScopedEnv env("XDG_STATE_HOME", home.file("state"));
    env.set("TMPDIR", home.file("tmp"));
    const fs::path recordings = home / "Record";
    const std::vector<fs::path> places = SpoolPlaces(recordings);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], home / "state/songguo-mic/spool");
    EXPECT_EQ(places[1], recordings / ".spool");
    EXPECT_EQ(places[2].parent_path(), home / "tmp");
    leaveSpool(places[0] / "take-1-0.spool", 100);
    leaveSpool(places[1] / "take-2-0.spool", 200);
    leaveSpool(places[2] / "take-3-0.spool", 300);
    writeAll(places[2] / "other.spool", fromHex("00")); // not a window's take: left alone
    int last = 0;
    const auto found = RecoverNumberedTakes(recordings, last);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(readAll(recordings / "1.wav").size(), 44u + 400u);
    EXPECT_EQ(readAll(recordings / "2.wav").size(), 44u + 800u);
    EXPECT_EQ(readAll(recordings / "3.wav").size(), 44u + 1200u);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(fs::exists(places[2] / "other.spool"));
}

// A spool place that cannot hold the take is refused before the take starts.
TEST(TakeFiles, APlaceThatIsAFileIsNoSpoolPlace)
{
    TempDir home;
    writeAll(home / "state", fromHex("00"));
    EXPECT_FALSE(PrepareSpoolPlace(home / "state/songguo-mic/spool"));
    EXPECT_FALSE(PrepareSpoolPlace(home / "state"));
    EXPECT_TRUE(PrepareSpoolPlace(home / "fine/spool"));
    EXPECT_EQ(fs::status(home / "fine/spool").permissions() & fs::perms::all, fs::perms::owner_all);
}
