// Runs the recorder while large allocations fail, in a binary of its own:
// it replaces the global operator new.
#include "RecordFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> failLargeAllocations{false};
constexpr std::size_t kLarge = 4096; // a capture buffer or a block; test bookkeeping stays below
} // namespace

void* operator new(std::size_t size)
{
    if (size >= kLarge && failLargeAllocations.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace sg::record;
using namespace sg::record::test;

using MemoryFault = RecordFixture;

TEST_F(MemoryFault, CaptureKeepsWhatItHasAndStopReportsTheLoss)
{
    ASSERT_TRUE(record.SetRecordFormat(2, 44100, 16));
    ASSERT_TRUE(record.StartRecording());
    push(1500); // 1024 frames kept, 476 in the second buffer
    failLargeAllocations = true;
    push(600); // the second buffer fills: no block, no replacement buffer
    failLargeAllocations = false;
    push(100); // lands in the buffer still queued

    EXPECT_FALSE(record.StopRecording());
    EXPECT_EQ(record.Failure().kind, TakeFailureKind::memory);
    EXPECT_EQ(record.Failure().frames, 1024u);
    EXPECT_EQ(record.DroppedFrames(), 1024u);
    ASSERT_TRUE(record.SaveRecording(folder / "take.wav", false));
    const auto frames = savedFrames(folder / "take.wav");
    ASSERT_EQ(frames.size(), (1024u + 52u + 100u) * 4);
    const auto head = expectedFrames(0, 1024, 2);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), frames.begin()));
}

TEST_F(MemoryFault, JoiningFailsCleanlyAndTheTakeStays)
{
    ASSERT_TRUE(record.StartRecording());
    push(5000);
    ASSERT_TRUE(record.StopRecording());
    failLargeAllocations = true;
    const bool saved = record.SaveRecording(folder / "take.wav", false);
    failLargeAllocations = false;
    EXPECT_FALSE(saved);
    EXPECT_EQ(record.Failure().kind, TakeFailureKind::memory);
    EXPECT_EQ(record.Failure().frames, 0u) << "the take could not be joined";
    EXPECT_EQ(record.TakeFrames(), 5000u);
    ASSERT_TRUE(record.SaveRecording(folder / "take.wav", false));
    EXPECT_EQ(savedFrames(folder / "take.wav"), expectedFrames(0, 5000, 1));
}
