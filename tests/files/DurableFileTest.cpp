/*
 * Tests writeFileAtomically under the replace and claim commits with three body outcomes, how
 * FileDescriptor owns and closes descriptors, and that three writers flush a file and then its
 * folder. Each atomic case may first give the target old bytes. It then runs a body that writes
 * "ne" and then finishes, reports ENOSPC or throws. The test compares the returned Claim, the
 * error out-parameter and what is left in the folder. The folder test reads the fsync log from
 * FsyncLog.cpp, which is cleared just before each write.
 */
#include "platform/files/DurableFile.h"

#include "FileBytes.h"
#include "FsyncLog.h"
#include "TempDir.h"
#include "platform/files/WriteAll.h"
#include "platform/paths/Profile.h"
#include "record/WaveStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace sg::files;
using namespace sg::files::test;
using namespace sg::test;
namespace fs = std::filesystem;

namespace {

enum class Body { writes, diskFull, throws };

// expectedError is the value the error out-parameter must hold once writeFileAtomically returns.
struct AtomicCase {
    const char* name;
    Commit commit;
    const char* before; // the target's bytes before, nullptr for none
    Body body;
    Claim expected;
    int expectedError;
    const char* after; // the target's bytes after, nullptr for none
};

const AtomicCase kAtomicCases[] = {
    {"ReplaceCreatesTheFile", Commit::replace, nullptr, Body::writes, Claim::claimed, 0, "new"},
    {"ReplaceReplacesTheWholeFile", Commit::replace, "older text", Body::writes, Claim::claimed, 0, "new"},
    {"ClaimCreatesTheFile", Commit::claim, nullptr, Body::writes, Claim::claimed, 0, "new"},
    {"ClaimNeverReplaces", Commit::claim, "old", Body::writes, Claim::taken, EEXIST, "old"},
    {"AFullDiskLeavesTheOldFile", Commit::replace, "old", Body::diskFull, Claim::failed, ENOSPC, "old"},
    {"AFullDiskLeavesNoFile", Commit::claim, nullptr, Body::diskFull, Claim::failed, ENOSPC, nullptr},
    {"AThrowingBodyLeavesTheOldFile", Commit::replace, "old", Body::throws, Claim::failed, 0, "old"},
};

// Lets gtest name a case by its row name instead of printing the struct's raw bytes.
void PrintTo(const AtomicCase& c, std::ostream* out)
{
    *out << c.name;
}

class WriteFileAtomicallyTest : public ::testing::TestWithParam<AtomicCase> {};

} // namespace

// The target is whole or as it was, and no temporary file stays beside it.
TEST_P(WriteFileAtomicallyTest, LeavesTheTargetWholeOrAsItWas)
{
    const AtomicCase& c = GetParam();
    TempDir dir;
    const fs::path target = dir / "take.wav";
    if (c.before)
        writeAll(target, bytesOf(c.before));

    const auto write = [&] {
        int error = 0;
        const Claim claim = writeFileAtomically(
            target, c.commit,
            [&](int fd) {
                // Half the content goes out first, so the disk-full and throwing bodies leave a
                // partial temporary file that must never reach the target.
                const int written = WriteAll(fd, bytesOf("ne"));
                if (c.body == Body::throws)
                    throw std::runtime_error("body failed");
                // WriteAll returns 0 or an errno. A writes body therefore yields "ne" + "w" =
                // "new", a nonzero result stops early, and diskFull reports ENOSPC although no
                // real write failed.
                return c.body == Body::diskFull ? ENOSPC : written != 0 ? written : WriteAll(fd, bytesOf("w"));
            },
            error);
        EXPECT_EQ(claim, c.expected);
        EXPECT_EQ(error, c.expectedError);
    };
    // In the throwing case the exception leaves writeFileAtomically, so the two EXPECTs after the
    // call inside `write` never run. Only the file state below is checked.
    if (c.body == Body::throws)
        EXPECT_THROW(write(), std::runtime_error);
    else
        write();

    // A single entry shows that no temporary file stayed beside the target.
    if (c.after) {
        EXPECT_EQ(readAll(target), bytesOf(c.after));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"take.wav"});
    } else {
        EXPECT_TRUE(dir.entries().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileAtomicallyTest, ::testing::ValuesIn(kAtomicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that refuses a new file is said at once, with its errno value.
TEST(DurableFileTest, AMissingFolderRefusesTheTemporaryFile)
{
    TempDir dir;
    int error = 0;
    // The folder itself is missing, so no temporary file can be opened there and ENOENT comes
    // back.
    EXPECT_FALSE(createTemporaryBeside(dir / "gone" / "take.wav", error));
    EXPECT_EQ(error, ENOENT);
    error = 0;
    EXPECT_EQ(writeFileAtomically(
                  dir / "gone" / "take.wav", Commit::replace, [](int) { return 0; }, error),
              Claim::failed);
    EXPECT_EQ(error, ENOENT);
}

// Moving a descriptor onto another closes the one it held, once.
TEST(DurableFileTest, ADescriptorIsClosedByItsLastOwner)
{
    FileDescriptor first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    FileDescriptor second(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int firstFd = first.get();
    const int secondFd = second.get();
    ASSERT_TRUE(first.valid() && second.valid());

    second = std::move(first);
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), firstFd);
    // fcntl F_GETFD fails on a closed descriptor, so -1 shows that the move assignment closed the
    // descriptor `second` held before.
    EXPECT_EQ(::fcntl(secondFd, F_GETFD), -1) << "the replaced descriptor stays open";

    EXPECT_EQ(second.close(), 0);
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(::fcntl(firstFd, F_GETFD), -1);
}

namespace {

struct Writer {
    const char* name;
    std::function<bool(const fs::path&)> write;
};

const Writer kWriters[] = {
    {"DurableFile",
     [](const fs::path& target) {
         int error = 0;
         return writeFileAtomically(
                    target, Commit::replace, [](int fd) { return WriteAll(fd, bytesOf("bytes")); }, error) ==
                Claim::claimed;
     }},
    {"TakeFile",
     [](const fs::path& target) {
         // replaceFileAtomically gives no result, so this writer is judged only by the fsync log
         // and by the target existing.
         sg::record::replaceFileAtomically(target, [](sg::record::WaveOutput& out) { out.write(bytesOf("bytes")); });
         return true;
     }},
    {"ProfileFile",
     [](const fs::path& target) { return sg::paths::writeProfileString(target, "config", "config", "7"); }},
};

void PrintTo(const Writer& w, std::ostream* out)
{
    *out << w.name;
}

class FolderSyncTest : public ::testing::TestWithParam<Writer> {};

} // namespace

// Every writer flushes its file, then the folder that holds its new name:
// a crash after the write keeps the file under that name, not only its
// bytes somewhere.
TEST_P(FolderSyncTest, FlushesTheFileThenItsFolder)
{
    TempDir dir;
    // The log holds paths read back from /proc/self/fd, which have symlinks resolved, so the
    // folder is made canonical to compare equal.
    const fs::path folder = fs::canonical(dir.path());
    const fs::path target = dir / "Record.ini";
    clearFsyncLog();

    ASSERT_TRUE(GetParam().write(target));

    const std::vector<fs::path> flushed = fsyncLog();
    // The first flush inside the folder may name a temporary file rather than Record.ini. The
    // folder's own flush must come after it in the log.
    const auto file =
        std::find_if(flushed.begin(), flushed.end(), [&](const fs::path& p) { return p.parent_path() == folder; });
    ASSERT_NE(file, flushed.end()) << "the file was not flushed";
    EXPECT_NE(std::find(file, flushed.end(), folder), flushed.end()) << "the folder was not flushed after the file";
    EXPECT_TRUE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Writers, FolderSyncTest, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });
