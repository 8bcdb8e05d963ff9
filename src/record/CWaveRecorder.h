#pragma once

#include "CSampleBlock.h"
#include "CWave.h"
#include "CWaveInDevice.h"
#include "TakeFailure.h"
#include "TakeSpool.h"

#include "platform/audio/WaveInPort.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sg::record {

// The capture engine: keeps two buffers circulating through the input port
// and copies every buffer the port returns into the take, one block per
// buffer. It never touches files.
//
// Threads: every operation runs on the caller's thread except
// WaveInCallback, which the port runs on its audio thread. The two share the
// block list, the header slots and the format wave under `takeMutex_`; the
// caller holds it only for short steps and never while it calls the port
// (a port may run the callback with its own lock held); the callback holds
// it to put one buffer into the take, and never while it calls the port
// either. The stopping flag and the count of buffers out with the port are
// atomic.
// Ending a capture keeps its order: flag, 10 ms pause, reset.
class CWaveRecorder {
public:
    static constexpr std::chrono::milliseconds kResetPause{10};

    explicit CWaveRecorder(audio::WaveInSystem& system);
    virtual ~CWaveRecorder();
    CWaveRecorder(const CWaveRecorder&) = delete;
    CWaveRecorder& operator=(const CWaveRecorder&) = delete;

    // Each returns false when a port call fails (LastFailure says which).
    bool OpenDevice();
    bool CloseDevice();
    bool ResetDevice();
    bool StopDevice();
    bool StartDevice();
    bool BeginCapture(std::uint32_t bufferBytes);
    // True while a buffer is out with the port: the port keeps one until its
    // input goes (then it gives them all back) or the capture is reset. A
    // buffer that comes back counts as out until the next one is queued in
    // its place, so a capture never reads as ended in between.
    [[nodiscard]] bool IsCapturing() const;

    // The whole take as one wave in the capture format. The blocks are joined
    // once into one block that replaces them (so collecting again yields the
    // same take without another copy) and the result shares that storage.
    // Throws std::bad_alloc when the joined block cannot be allocated; the
    // take is then kept as it was.
    [[nodiscard]] CWave CollectTake();
    [[nodiscard]] std::uint64_t TotalFrames() const;
    void ClearBlocks();
    void FreeBuffers();

    // Sends the frames of the next captures to `spool` instead of keeping
    // them in memory (none: back to memory). The take is then saved from the
    // spool: CollectTake holds only what reached memory.
    void SetSpool(std::shared_ptr<TakeSpool> spool);
    [[nodiscard]] std::shared_ptr<TakeSpool> Spool() const;

    // The capture format (the format wave's); empties the format wave.
    void SetFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);
    [[nodiscard]] WaveFormatEx GetFormat() const;
    void SetDevice(const CWaveInDevice& device) { device_ = device; }

    // What the last failed operation ran into: the step and the port's
    // answer (none after a success).
    [[nodiscard]] const TakeFailure& LastFailure() const { return lastFailure_; }
    // Frames of this take that were not kept: dropped by the port (no buffer
    // ready) before the capture was told to stop, or lost because memory for
    // a block ran out. What the input delivers after the stop is beyond the
    // take's end, not lost from it.
    [[nodiscard]] std::uint64_t DroppedFrames() const;
    // True once memory for a block or a buffer ran out during this take.
    [[nodiscard]] bool HadMemoryFault() const { return memoryFault_.load(); }
    // ok, or why the open device stopped delivering (device lost, server gone).
    [[nodiscard]] audio::PortError Health() const;
    [[nodiscard]] std::size_t BlockCount() const;

    // The port's handler (audio thread).
    void WaveInCallback(audio::WaveInPort& port, audio::PortMessage message, audio::WaveBuffer* buffer);

private:
    audio::PortError QueueNextBuffer(audio::WaveInPort& port);
    audio::PortError PrepareNextSlot(audio::WaveBuffer*& slot); // takeMutex_ held
    void AppendBlock(const audio::WaveBuffer& buffer);          // takeMutex_ held
    void TakeBuffer(audio::WaveBuffer& buffer);                 // a returned buffer into the take (audio thread)
    bool Check(audio::PortError error, PortStep step);
    [[nodiscard]] std::uint64_t PortDrops() const; // the open port's, up to the stop

    audio::WaveInSystem& system_;
    std::atomic<bool> stopping_{true}; // when set, the callback queues no new buffer
    std::atomic<int> buffersOut_{0};   // queued with the port, or back and being replaced (IsCapturing)

    mutable std::mutex takeMutex_;
    // Guarded by takeMutex_: blocks_, totalFrames_, slots_ (data, length,
    // user; flags are atomic), slotStorage_, slotZeroed_, currentSlot_, bufferSize_,
    // formatWave_, spool_ (the pointer; the spool is thread-safe).
    std::vector<CSampleBlock> blocks_;
    std::uint64_t totalFrames_ = 0;
    std::array<audio::WaveBuffer, 2> slots_;
    std::array<std::unique_ptr<std::byte[]>, 2> slotStorage_;
    std::array<bool, 2> slotZeroed_{}; // the storage came zeroed from the spool's pool
    int currentSlot_ = -1;             // the slot queued last; none before the first capture
    std::uint32_t bufferSize_ = 0;
    CWave formatWave_;
    std::shared_ptr<TakeSpool> spool_;

    std::atomic<bool> memoryFault_{false};
    std::atomic<std::uint64_t> memoryLostFrames_{0};

    // Caller's thread only.
    CWaveInDevice device_;
    TakeFailure lastFailure_;
    std::uint64_t droppedByClosedPorts_ = 0;
    std::optional<std::uint64_t> droppedAtStop_; // the open port's drops when its capture was told to stop
    std::unique_ptr<audio::WaveInPort> port_;    // the open device, or none
};

} // namespace sg::record
