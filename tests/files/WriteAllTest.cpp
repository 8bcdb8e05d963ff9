#include "platform/files/WriteAll.h"

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/files/FileDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace sg::files;
using namespace sg::test;

namespace {

// Both ends of a pipe, closed at the end of the test.
struct Pipe {
    std::optional<FileDescriptor> reader;
    std::optional<FileDescriptor> writer;
    Pipe()
    {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        reader.emplace(ends[0]);
        writer.emplace(ends[1]);
    }
};

// Installs `handler` for `signal` for the life of the object, without
// SA_RESTART, so that a blocked call it interrupts fails with EINTR.
class ScopedSignalAction {
public:
    ScopedSignalAction(int signal, void (*handler)(int)) : signal_(signal)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal_, &action, &old_);
    }
    ~ScopedSignalAction() { ::sigaction(signal_, &old_, nullptr); }
    ScopedSignalAction(const ScopedSignalAction&) = delete;
    ScopedSignalAction& operator=(const ScopedSignalAction&) = delete;

private:
    int signal_;
    struct sigaction old_ {};
};

std::atomic<int> signalsTaken{0};
extern "C" void countSignal(int)
{
    signalsTaken.fetch_add(1);
}

// Whether thread `tid` of this process sleeps in a blocking call.
bool isBlocked(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

struct FileCase {
    const char* name;
    std::string_view bytes;
    std::optional<std::uint64_t> offset;
    std::string_view expectedFile;
    off_t expectedPosition;
};

class WriteAllFileTest : public ::testing::TestWithParam<FileCase> {};

const FileCase kFileCases[] = {
    {"AtTheFilePosition", "XY", std::nullopt, "01XY456789", 4},
    {"AtAnOffsetLeavingThePosition", "XY", 6, "012345XY89", 2},
    {"PastTheEndLeavingAHole", "XY", 12, std::string_view("0123456789\0\0XY", 14), 2},
    {"NothingAtThePosition", "", std::nullopt, "0123456789", 2},
    {"NothingAtAnOffset", "", 20, "0123456789", 2},
};

} // namespace

// A file "0123456789" with its position at 2 gets `bytes` where asked.
TEST_P(WriteAllFileTest, WritesEveryByteWhereAsked)
{
    const FileCase& c = GetParam();
    TempDir dir;
    const auto path = dir / "file";
    writeAll(path, bytesOf("0123456789"));
    const FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(file.get(), 0);
    ASSERT_EQ(::lseek(file.get(), 2, SEEK_SET), 2);

    EXPECT_EQ(WriteAll(file.get(), bytesOf(c.bytes), c.offset), 0);

    EXPECT_EQ(readAll(path), bytesOf(c.expectedFile));
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), c.expectedPosition);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteAllFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each failure comes back as the errno value of the call that failed.
TEST(WriteAllTest, ReportsTheFailedCallsErrno)
{
    TempDir dir;
    writeAll(dir / "file", bytesOf("0123"));
    const FileDescriptor readOnly(::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC));
    Pipe pipe;
    Pipe widowed;
    widowed.reader.reset();
    const ScopedSignalAction quietPipe(SIGPIPE, SIG_IGN);

    struct ErrorCase {
        const char* name;
        int fd;
        std::optional<std::uint64_t> offset;
        int expected;
    };
    const ErrorCase cases[] = {
        {"read-only file", readOnly.get(), std::nullopt, EBADF},
        {"read-only file at an offset", readOnly.get(), 0, EBADF},
        {"closed descriptor", -1, std::nullopt, EBADF},
        {"pipe at an offset", pipe.writer->get(), 0, ESPIPE},
        {"pipe with no reader", widowed.writer->get(), std::nullopt, EPIPE},
    };
    const std::vector<std::byte> bytes = bytesOf("data");
    for (const ErrorCase& c : cases)
        EXPECT_EQ(WriteAll(c.fd, bytes, c.offset), c.expected) << c.name;
    EXPECT_EQ(readAll(dir / "file"), bytesOf("0123"));
}

// A writer blocked on a full pipe is interrupted again and again, both
// before any byte went (EINTR) and after some did (a short write); every byte
// still arrives once and in order.
TEST(WriteAllTest, GoesOnAfterInterruptionsAndShortWrites)
{
    Pipe pipe;
    ASSERT_GE(::fcntl(pipe.writer->get(), F_SETPIPE_SZ, 4096), 4096);
    // Fill the pipe so that the first write already blocks.
    ASSERT_EQ(::fcntl(pipe.writer->get(), F_SETFL, O_NONBLOCK), 0);
    std::size_t prefilled = 0;
    for (const std::byte filler{0xEE}; ::write(pipe.writer->get(), &filler, 1) == 1;)
        ++prefilled;
    ASSERT_EQ(::fcntl(pipe.writer->get(), F_SETFL, 0), 0);

    std::vector<std::byte> payload(64 * 1024);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::byte>(i * 7 + i / 256);

    const ScopedSignalAction counting(SIGUSR1, countSignal);
    signalsTaken = 0;
    std::atomic<pid_t> writerTid{0};
    std::atomic<bool> written{false};
    int result = -1;
    std::thread writer([&] {
        writerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        result = WriteAll(pipe.writer->get(), payload);
        written = true;
        pipe.writer.reset(); // the reader sees the end even when bytes went missing
    });
    while (writerTid.load() == 0)
        std::this_thread::yield();

    std::vector<std::byte> received;
    std::vector<std::byte> piece(1500);
    int signalsSent = 0;
    for (;;) {
        // Interrupt the writer once it sleeps on the full pipe, then make room.
        while (!written.load() && !isBlocked(writerTid.load()))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!written.load()) {
            ::pthread_kill(writer.native_handle(), SIGUSR1);
            ++signalsSent;
        }
        const ssize_t n = ::read(pipe.reader->get(), piece.data(), piece.size());
        if (n <= 0)
            break;
        received.insert(received.end(), piece.begin(), piece.begin() + n);
    }
    writer.join();

    EXPECT_EQ(result, 0);
    EXPECT_GT(signalsSent, 10);
    EXPECT_GT(signalsTaken.load(), 10);
    ASSERT_EQ(received.size(), prefilled + payload.size());
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), received.begin() + static_cast<std::ptrdiff_t>(prefilled)));
}
