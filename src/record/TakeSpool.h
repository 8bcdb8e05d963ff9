#pragma once

#include "CWave.h"
#include "SpoolFile.h"
#include "TakeBuffer.h"
#include "TakeFailure.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sg::record {

// A take written to disk while it is captured. The file is a WAV: the
// canonical 44-byte header, then the PCM as it arrives. A writer thread
// appends the frames, makes them durable (fdatasync) every kSyncPeriod and
// then rewrites the header so that its sizes cover what is durable: after a
// crash the file is a valid WAV holding all but the last kSyncPeriod of the
// take. The file is locked (flock) while it is open, so that a recovery never
// touches the spool of a live process.
//
// Threads: Push runs on the audio thread; it copies the bytes into a free
// buffer of the pool and hands it over under `queueMutex_` (no disk work, no
// allocation while the pool has a free buffer). The writer thread takes the
// filled buffers and writes them. Everything else runs on the owner's thread.
//
// When a write fails (disk full, I/O error) the spool keeps every later
// buffer in memory; WriteError tells why, and SaveTo writes the durable part
// and the kept buffers to another file.
class TakeSpool {
public:
    static constexpr std::chrono::milliseconds kSyncPeriod{500};

    // Creates `path` (which must not exist), writes its header and starts
    // the writer. `frameLimit` > 0 keeps only that many frames. Throws
    // WaveFileError when the file cannot be created.
    TakeSpool(std::filesystem::path path, const WaveFormatEx& format, std::uint64_t frameLimit = 0);
    ~TakeSpool(); // stops the writer, leaves the file where it is
    TakeSpool(const TakeSpool&) = delete;
    TakeSpool& operator=(const TakeSpool&) = delete;

    // Audio thread: appends the whole frames of `bytes` bytes.
    void Push(const std::byte* data, std::uint64_t bytes);
    // Audio thread: appends the whole frames of the first `bytes` bytes of
    // `storage` (holding `capacity` bytes) without copying them: a buffer of
    // kChunkBytes is taken over and replaced by a zeroed one of the pool
    // (answers true then); any other size is copied as by Push.
    bool Hand(std::unique_ptr<std::byte[]>& storage, std::uint64_t bytes, std::uint64_t capacity);
    static constexpr std::uint32_t kChunkBytes = kTakeBufferBytes;

    // Writes everything pushed, makes it durable and writes the exact header
    // (RF64, by one copy, past 4 GiB) and the pad byte after an odd length:
    // only a finished spool has one. Idempotent. False on a write error (the
    // durable part stays valid; the rest is kept in memory for SaveTo).
    bool Finish();

    // Moves the finished file to `target` (rename: no copy of the audio on
    // one filesystem; a copy across filesystems). With `replace` false an
    // existing target is never written over, even when another process
    // takes the name during the copy: answers `taken`.
    // `errorCode` is the errno value of a move that failed.
    enum class Move { moved, taken, failed };
    Move MoveTo(const std::filesystem::path& target, bool replace, int& errorCode);
    // After Finish: writes the frames in the file and those kept in memory
    // to `target`, which is complete or absent. With `replace` false an
    // existing target is never written over: false then. Throws
    // WaveFileError.
    bool SaveTo(const std::filesystem::path& target, bool replace = true) const;

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    [[nodiscard]] const WaveFormatEx& Format() const { return format_; }
    [[nodiscard]] std::uint64_t TotalFrames() const { return pushedFrames_.load(); }
    [[nodiscard]] std::uint64_t DurableFrames() const { return durableBytes_.load() / format_.nBlockAlign; }
    // Frames the audio thread could not hand over (no memory for a buffer).
    [[nodiscard]] std::uint64_t LostFrames() const { return lostFrames_.load(); }
    // Buffers handed over and not yet taken by the writer.
    [[nodiscard]] std::size_t PendingBuffers() const;
    [[nodiscard]] bool HasWriteError() const { return writeFailed_.load(); }
    // Why the first write failed, as its errno value (0 while none did);
    // read after HasWriteError.
    [[nodiscard]] int WriteErrorCode() const;
    // True once the first sync made frames durable.
    [[nodiscard]] bool HasDurableFrames() const { return durableBytes_.load() > 0; }

private:
    struct Chunk {
        std::unique_ptr<std::byte[]> bytes;
        std::uint32_t length = 0;
    };

    std::uint64_t AcceptedBytes(std::uint64_t bytes); // the whole frames within the limit
    bool TakeFreeChunk(Chunk& chunk);                 // queueMutex_ held
    void WriterLoop();
    void WriteChunk(Chunk& chunk, std::vector<Chunk>& kept);
    void Sync();
    void Fail(int code);
    void StopWriter();

    std::filesystem::path path_;
    const WaveFormatEx format_;
    const std::uint64_t frameLimit_;
    spoolfile::Fd fd_; // locked with flock while open

    mutable std::mutex queueMutex_;
    // Guarded by queueMutex_: filled_, free_, kept_, stopWriter_, writeErrorCode_.
    std::vector<Chunk> filled_;
    std::vector<Chunk> free_;
    std::vector<Chunk> kept_; // buffers that could not be written, in order
    bool stopWriter_ = false;
    int writeErrorCode_ = 0;
    std::condition_variable wake_;

    std::atomic<std::uint64_t> pushedFrames_{0}; // written by the audio thread only
    std::atomic<std::uint64_t> lostFrames_{0};
    std::atomic<std::uint64_t> durableBytes_{0};
    std::atomic<bool> writeFailed_{false};
    // Writer thread only (and the owner after the join): bytes written.
    std::uint64_t writtenBytes_ = 0;
    std::chrono::steady_clock::time_point lastSync_;
    bool finished_ = false; // owner's thread
    // Owner's thread: where the frames start in the file, past the RF64
    // header once Finish copied a take past 4 GiB into one.
    std::uint64_t framesOffset_ = kCanonicalHeaderSize;
    std::thread writer_; // last: started once everything above exists
};

// What RecoverSpool did with a spool file.
enum class Recovery {
    recovered, // the file is now a valid WAV of `frames` whole frames
    empty,     // no whole frame (or no complete header): the caller removes it
    live,      // a running process holds it: left alone
    failed,    // could not be read or written: left alone
};
struct RecoveryResult {
    Recovery outcome = Recovery::failed;
    std::uint64_t frames = 0;
    TakeFailure failure; // why it failed (the front ends word it)
};

// Turns a spool left by a process that died into a valid WAV in place: keeps
// the whole frames after the header (whatever byte the file was cut at; a
// finished spool's pad byte is no frame) and finishes it as Finish does. Never touches a spool whose lock is held.
[[nodiscard]] RecoveryResult RecoverSpool(const std::filesystem::path& path);

} // namespace sg::record
