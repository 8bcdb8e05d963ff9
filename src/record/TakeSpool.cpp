/*
 * Spools a take to a WAV file while it is captured. The audio thread copies or swaps its frames
 * into pooled buffers and queues them in filled_ under queueMutex_. A writer thread, started by
 * the constructor, drains that queue on a timer and appends the buffers after the canonical
 * header; then it syncs and rewrites the header to the durable size. Written buffers return zeroed
 * to free_; after a write error every later buffer goes to kept_ instead. Finish must run before
 * MoveTo or SaveTo: it stops the writer, so writtenBytes_ and kept_ are settled, and writes the
 * final header.
 */
#include "TakeSpool.h"

#include "FileClaim.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sg::record {

namespace {

constexpr std::size_t kPooledChunks = 64;     // ~1.5 s of 2/44100/16 before the pool grows
constexpr std::size_t kMaxPooledChunks = 256; // what the pool keeps after a burst (1 MiB)
// How often the writer takes what was pushed: often enough that the pool
// (kPooledChunks) never runs dry, seldom enough that an idle recorder hardly
// wakes. Every second wake-up is a sync (kSyncPeriod).
constexpr std::chrono::milliseconds kWriterPeriod{250};

} // namespace

TakeSpool::TakeSpool(std::filesystem::path path, const WaveFormatEx& format, std::uint64_t frameLimit)
    : path_(std::move(path)), format_(format), frameLimit_(frameLimit)
{
    // O_EXCL makes construction fail rather than open an existing file, so two takes never share a
    // spool; the 0666 mode is further narrowed by the process umask.
    fd_ = spoolfile::Fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd_.get() < 0)
        throw WaveFileError::fromErrno(errno, path_);
    try {
        // Non-blocking: if another process already holds the lock, construction fails at once
        // instead of waiting.
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0)
            throw WaveFileError::fromErrno(errno, path_);
        // The zero-size header, the fdatasync and the folder sync make even a spool with no audio
        // a durable, well-formed file before the first frame arrives.
        spoolfile::WriteCanonicalHeader(fd_.get(), path_, format_, 0, WaveEnd::growing);
        if (::fdatasync(fd_.get()) != 0)
            throw WaveFileError::fromErrno(errno, path_);
        spoolfile::SyncFolder(path_);
        // The pool is filled here so that Push allocates nothing until all of these buffers are in
        // flight at once.
        free_.reserve(kPooledChunks);
        filled_.reserve(4 * kPooledChunks);
        for (std::size_t i = 0; i < kPooledChunks; ++i)
            free_.push_back(Chunk{std::make_unique<std::byte[]>(kChunkBytes), 0}); // zeroed, as the pool keeps them
    } catch (...) {
        // The descriptor is closed first, which drops the lock, and the half-made file is removed,
        // so a failed construction leaves nothing for recovery; the exception is rethrown
        // unchanged.
        fd_ = spoolfile::Fd();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        throw;
    }
    // Set before the writer starts, because the writer's first wake time is computed from it.
    lastSync_ = std::chrono::steady_clock::now();
    writer_ = std::thread([this] { WriterLoop(); });
}

TakeSpool::~TakeSpool()
{
    // Stops and joins the writer only; the file is neither finished nor removed here.
    StopWriter();
}

std::uint64_t TakeSpool::AcceptedBytes(std::uint64_t bytes)
{
    // Example: nBlockAlign 4 and 10 bytes give 2 frames, 8 bytes; with frameLimit_ 100 and 99
    // already pushed, only 1 frame, 4 bytes; once 100 are pushed, 0.
    const std::uint32_t align = format_.nBlockAlign;
    std::uint64_t frames = bytes / align;
    if (frameLimit_ > 0) {
        const std::uint64_t pushed = pushedFrames_.load(std::memory_order_relaxed);
        frames = std::min(frames, frameLimit_ > pushed ? frameLimit_ - pushed : 0);
    }
    return frames * align;
}

bool TakeSpool::TakeFreeChunk(Chunk& chunk)
{
    // Reuses a pooled buffer when one is free; otherwise it allocates a new zeroed one, and
    // answers false only when that allocation fails.
    if (!free_.empty()) {
        chunk = std::move(free_.back());
        free_.pop_back();
        return true;
    }
    try {                                                         // the writer fell behind: the pool grows
        chunk.bytes = std::make_unique<std::byte[]>(kChunkBytes); // zeroed
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TakeSpool::Push(const std::byte* data, std::uint64_t bytes)
{
    if (format_.nBlockAlign == 0 || data == nullptr)
        return;
    // A trailing partial frame and anything past the frame limit are dropped here and not counted
    // as lost.
    std::uint64_t left = AcceptedBytes(bytes);
    std::uint64_t handed = 0;
    {
        std::lock_guard lock(queueMutex_);
        while (left > 0) {
            Chunk chunk;
            if (!TakeFreeChunk(chunk))
                break;
            // Each chunk holds at most the largest whole-frame multiple that fits in kChunkBytes,
            // so no frame is split between two chunks.
            const auto n = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(left, kChunkBytes / format_.nBlockAlign * format_.nBlockAlign));
            std::memcpy(chunk.bytes.get(), data + handed, n);
            chunk.length = n;
            try {
                filled_.push_back(std::move(chunk));
            } catch (const std::bad_alloc&) {
                // A queue that cannot grow ends the copy; what is still left is counted as lost
                // below.
                break;
            }
            handed += n;
            left -= n;
        }
    }
    // left holds only whole frames here, so this division is exact.
    lostFrames_ += left / format_.nBlockAlign;
    // The writer wakes on its own period: no notify here keeps this call short.
    pushedFrames_.fetch_add(handed / format_.nBlockAlign, std::memory_order_relaxed);
}

bool TakeSpool::Hand(std::unique_ptr<std::byte[]>& storage, std::uint64_t bytes, std::uint64_t capacity)
{
    if (format_.nBlockAlign == 0 || !storage)
        return false;
    // Only storage of exactly kChunkBytes can be swapped with a pool buffer; any other size is
    // copied, and false tells the caller it keeps its storage.
    if (capacity != kChunkBytes) {
        Push(storage.get(), bytes);
        return false;
    }
    // When fewer bytes are accepted, the whole buffer is still taken over, but chunk.length limits
    // the write to the accepted prefix.
    const std::uint64_t accepted = AcceptedBytes(std::min(bytes, capacity));
    if (accepted == 0)
        return false;
    {
        std::lock_guard lock(queueMutex_);
        Chunk chunk;
        // Swapping needs a pool buffer to give back to the caller and room in filled_ without
        // reallocation, so the push_back below cannot throw.
        if (!TakeFreeChunk(chunk) || filled_.size() == filled_.capacity()) {
            // No room to swap into: copy through Push's path, which may still
            // find memory for a chunk or count the frames as lost.
            if (chunk.bytes)
                free_.push_back(std::move(chunk));
        } else {
            // The caller's storage now holds the zeroed pool buffer and the queue holds the
            // caller's bytes; nothing is copied.
            chunk.bytes.swap(storage);
            chunk.length = static_cast<std::uint32_t>(accepted);
            filled_.push_back(std::move(chunk));
            pushedFrames_.fetch_add(accepted / format_.nBlockAlign, std::memory_order_relaxed);
            return true;
        }
    }
    // Runs after the lock is released, because Push takes queueMutex_ itself.
    Push(storage.get(), accepted);
    return false;
}

// Each round waits under the lock, then takes the whole queue and does all disk work without the
// lock, so Push never waits on I/O.
void TakeSpool::WriterLoop()
{
    std::vector<Chunk> batch;
    batch.reserve(4 * kPooledChunks);
    std::vector<Chunk> kept;
    for (;;) {
        bool stopping = false;
        {
            std::unique_lock lock(queueMutex_);
            // Wake for the next sync on time, not up to a period after it is due.
            const auto wakeAt = std::min(std::chrono::steady_clock::now() + kWriterPeriod, lastSync_ + kSyncPeriod);
            wake_.wait_until(lock, wakeAt, [this] { return stopWriter_; });
            // batch was cleared last round, so filled_ gets back an empty vector that keeps its
            // reserved capacity, which Hand's capacity check relies on.
            batch.swap(filled_);
            stopping = stopWriter_;
        }
        const std::uint64_t batchStart = writtenBytes_;
        for (Chunk& chunk : batch)
            WriteChunk(chunk, kept);
        // Start the write-back now, so that the next sync has little left to wait for.
        if (writtenBytes_ > batchStart)
            (void)::sync_file_range(fd_.get(), static_cast<off_t>(kCanonicalHeaderSize + batchStart),
                                    static_cast<off_t>(writtenBytes_ - batchStart), SYNC_FILE_RANGE_WRITE);
        for (Chunk& chunk : batch) { // the pool hands out zeroed buffers: cleared here, off the audio thread
            if (chunk.bytes)
                std::memset(chunk.bytes.get(), 0, kChunkBytes);
        }
        {
            std::lock_guard lock(queueMutex_);
            for (Chunk& chunk : batch) {
                // Buffers beyond kMaxPooledChunks are freed here, shrinking the pool after a
                // burst; chunks moved to kept have no bytes and are skipped.
                if (chunk.bytes && free_.size() < kMaxPooledChunks)
                    free_.push_back(std::move(chunk));
            }
            for (Chunk& chunk : kept)
                kept_.push_back(std::move(chunk));
            // A stop ends the loop only when nothing arrived since the swap; otherwise one more
            // round drains the late buffers first.
            stopping = stopping && filled_.empty();
        }
        batch.clear();
        kept.clear();
        if (stopping || std::chrono::steady_clock::now() - lastSync_ >= kSyncPeriod)
            Sync();
        if (stopping)
            return;
    }
}

// Each chunk is written at the header size plus the bytes already written, so the file keeps the
// queue's order. After the first failure nothing more is written, and every chunk goes to kept in
// order.
void TakeSpool::WriteChunk(Chunk& chunk, std::vector<Chunk>& kept)
{
    if (!writeFailed_.load()) {
        const std::span<const std::byte> bytes(chunk.bytes.get(), chunk.length);
        const int error = WriteAll(fd_.get(), bytes, kCanonicalHeaderSize + writtenBytes_);
        if (error == 0) {
            writtenBytes_ += chunk.length;
            return;
        }
        Fail(error);
    }
    kept.push_back(std::move(chunk)); // kept whole: the file's partial bytes are cut off at the end
}

void TakeSpool::Sync()
{
    // Reset even when there is nothing new, so an idle writer does not sync on every round.
    lastSync_ = std::chrono::steady_clock::now();
    if (writtenBytes_ == durableBytes_.load()) // also after a write error: what was written is synced
        return;
    // The data is made durable before the header counts it; a crash between the two leaves a
    // header that counts too little, never too much.
    if (::fdatasync(fd_.get()) != 0) {
        Fail(errno);
        return;
    }
    try {
        spoolfile::WriteCanonicalHeader(fd_.get(), path_, format_, writtenBytes_, WaveEnd::growing);
    } catch (const WaveFileError& e) {
        // A code that is not positive, such as kInvalidFile, is stored as EIO so WriteErrorCode
        // stays an errno value.
        Fail(e.code() > 0 ? e.code() : EIO);
        return;
    }
    durableBytes_ = writtenBytes_;
}

void TakeSpool::Fail(int code)
{
    std::lock_guard lock(queueMutex_);
    // Only the first error's code is kept; a 0 code becomes EIO so a failed spool reports a
    // nonzero code.
    if (writeErrorCode_ == 0)
        writeErrorCode_ = code != 0 ? code : EIO;
    writeFailed_ = true;
}

std::size_t TakeSpool::PendingBuffers() const
{
    std::lock_guard lock(queueMutex_);
    return filled_.size();
}

int TakeSpool::WriteErrorCode() const
{
    std::lock_guard lock(queueMutex_);
    return writeErrorCode_;
}

void TakeSpool::StopWriter()
{
    {
        std::lock_guard lock(queueMutex_);
        // The flag is set under the mutex that the writer's wait predicate reads, so the notify
        // cannot slip in between the check and the wait.
        stopWriter_ = true;
    }
    wake_.notify_one();
    // Once joined, the thread is no longer joinable, so the later call from the destructor only
    // sets the flag.
    if (writer_.joinable())
        writer_.join();
}

bool TakeSpool::Finish()
{
    StopWriter();
    // A repeated call returns the first outcome without touching the file again.
    if (finished_)
        return !writeFailed_.load();
    finished_ = true;
    try {
        if (writeFailed_.load()) {
            // The file keeps the whole chunks written before the error (a
            // partly written one is cut off) and its header what is durable;
            // SaveTo writes the whole take elsewhere.
            (void)::ftruncate(fd_.get(), static_cast<off_t>(kCanonicalHeaderSize + writtenBytes_));
            // The header counts durableBytes_, not writtenBytes_: only synced data is claimed.
            spoolfile::WriteCanonicalHeader(fd_.get(), path_, format_, durableBytes_.load(), WaveEnd::growing);
        } else {
            // The exact header may move the frames, for RF64, so framesOffset_ records where
            // SaveTo must read them.
            framesOffset_ = spoolfile::WriteExactHeader(fd_, path_, format_, writtenBytes_);
        }
    } catch (const WaveFileError& e) {
        Fail(e.code() > 0 ? e.code() : EIO);
    }
    return !writeFailed_.load();
}

TakeSpool::Move TakeSpool::MoveTo(const std::filesystem::path& target, bool replace, int& errorCode)
{
    std::error_code ec;
    // A target that is already this file counts as moved; with an error, equivalent answers false
    // and the move goes on.
    if (std::filesystem::equivalent(path_, target, ec))
        return Move::moved;
    if (!replace) {
        int why = 0;
        switch (MoveWithoutReplacing(path_, target, why)) {
        case Claim::claimed: path_ = target; return Move::moved;
        case Claim::taken: return Move::taken;
        case Claim::failed: errorCode = why; return Move::failed;
        }
    }
    if (::rename(path_.c_str(), target.c_str()) == 0) {
        spoolfile::SyncFolder(target);
        path_ = target;
        return Move::moved;
    }
    // EXDEV means the target is on another filesystem; any other rename error is returned as it
    // is.
    if (errno != EXDEV) {
        errorCode = errno;
        return Move::failed;
    }
    try { // another filesystem: one copy, replacing the target whole
        (void)SaveTo(target, true);
    } catch (const WaveFileError& e) {
        errorCode = e.code() > 0 ? e.code() : EIO;
        return Move::failed;
    }
    // The spool is removed only after the copy succeeded; path_ then names the copy.
    std::filesystem::remove(path_, ec);
    path_ = target;
    return Move::moved;
}

bool TakeSpool::SaveTo(const std::filesystem::path& target, bool replace) const
{
    // Example: 1000 bytes written, kept chunks of 300 and 200, nBlockAlign 4: dataBytes 1500,
    // frames 375, all set in the header before any byte is copied.
    const std::uint64_t inFile = writtenBytes_; // the writer has stopped: Finish ran
    std::lock_guard lock(queueMutex_);
    std::uint64_t keptBytes = 0;
    for (const Chunk& chunk : kept_)
        keptBytes += chunk.length;
    const std::uint64_t dataBytes = inFile + keptBytes;
    // max with 1 keeps a zero block align from dividing by zero.
    const std::uint64_t frames = dataBytes / std::max<std::uint16_t>(format_.nBlockAlign, 1);
    return writeFileAtomically(target, replace ? Commit::replace : Commit::claim, [&](WaveOutput& out) {
        out.write(BuildWaveHeader(format_, dataBytes, frames));
        std::vector<std::byte> buffer(std::size_t{1} << 20);
        for (std::uint64_t done = 0; done < inFile;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), inFile - done));
            const ssize_t n = ::pread(fd_.get(), buffer.data(), want, static_cast<off_t>(framesOffset_ + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 bytes before inFile is reached means the file is shorter than counted;
            // it is reported as EIO.
            if (n <= 0)
                throw WaveFileError::fromErrno(n < 0 ? errno : EIO, path_);
            out.write(std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(n)));
            done += static_cast<std::uint64_t>(n);
        }
        for (const Chunk& chunk : kept_)
            out.write(std::span<const std::byte>(chunk.bytes.get(), chunk.length));
        WriteWavePad(out, dataBytes);
    });
}

} // namespace sg::record
