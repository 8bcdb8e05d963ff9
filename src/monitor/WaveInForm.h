#pragma once

#include "AutoResetEvent.h"
#include "platform/audio/WaveInPort.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

namespace sg::monitor {

// Keeps the latest block of microphone input (2048 samples, mono, 11025 Hz,
// 16 bits) from input device 0 of its system (for the window: the input it
// chose) so that a window can draw it. Every
// command runs on one thread (the window's); a capture thread of each
// `Start` hands the block back to the device whenever the device filled it.
//
// The block reaches the device as kParts buffers in a row, and each part
// goes into the store as soon as it is in: the first samples can be drawn
// 46 ms after the input starts to speak, not once the whole block of
// 186 ms is.
class WaveInForm {
public:
    static constexpr int kSampleCount = 2048;
    static constexpr int kSampleRate = 11025;
    static constexpr int kBitsPerSample = 16;
    static constexpr int kParts = 4;
    static constexpr int kPartSamples = kSampleCount / kParts; // more than a 490-column waveform draws
    static constexpr audio::PcmFormat kFormat{1, kSampleRate, kBitsPerSample};

    explicit WaveInForm(audio::WaveInSystem& system);
    ~WaveInForm(); // stops monitoring and closes the device
    WaveInForm(const WaveInForm&) = delete;
    WaveInForm& operator=(const WaveInForm&) = delete;

    // Restarts monitoring: stops what runs (a pause of at least 50 ms when
    // something ran), then opens input device 0 and starts capturing. True
    // when the device is open and the block's parts are queued.
    bool Start();

    // 2048, monitoring or not.
    [[nodiscard]] int GetSampleCount() const;

    // Copies sample `index` (1 = earliest of the block, 2048 = latest) into
    // `value`; false and `value` untouched for any other index. Safe while
    // the capture thread writes the store: each sample is read whole, though
    // one pass may see two successive blocks side by side.
    bool GetSample(std::int16_t& value, int index) const;

    // How many blocks the capture threads have stored since construction: a
    // reader that saw this number change knows a new block is in.
    [[nodiscard]] std::uint64_t BlocksStored() const { return blocksStored_.load(std::memory_order_acquire); }
    // How many parts of a block they have stored: the store changed when
    // this did. The first part holds the first kPartSamples samples. A
    // Start moves it on to a whole number of blocks, so that the n-th part
    // counted (from 0) is at place n % kParts.
    [[nodiscard]] std::uint64_t PartsStored() const { return partsStored_.load(std::memory_order_acquire); }

    // What a reader that takes every sample once in order gets: the parts
    // stored since it last saw PartsStored() == `seen`, oldest first, into
    // the start of `out`, and `seen` moved on: at most the newest kParts.
    // `followsOn` is false when parts went by unread (or were overwritten
    // while they were copied, and left out), or a Start came between. The
    // window's thread, as the commands.
    struct NewSamples {
        std::size_t count = 0;
        bool followsOn = true;
    };
    NewSamples TakeNewSamples(std::uint64_t& seen, std::span<std::int16_t, kSampleCount> out) const;

private:
    static constexpr std::uint32_t kPartBytes = kPartSamples * kBitsPerSample / 8;
    static constexpr std::uint32_t kBlockBytes = kPartBytes * kParts;

    void stopMonitoring();
    void captureLoop(audio::WaveInPort& port, AutoResetEvent& event);
    void storePart(std::size_t part);

    audio::WaveInSystem& system_;

    // The latest block, read by the window's thread while the capture
    // thread writes it; zeros until the first block arrives.
    std::array<std::atomic<std::int16_t>, kSampleCount> store_{};
    std::atomic<std::uint64_t> blocksStored_{0}; // counted by the capture thread after each last part
    std::atomic<std::uint64_t> partsStored_{0};  // counted by the capture thread after each part
    std::atomic<std::uint64_t> partsBegun_{0};   // counted by the capture thread before each part

    // What the device fills, part by part in order; the capture thread copies
    // each part into its place in `store_`. The port owns a part between
    // queue and completion, the capture thread once it came back done (flags
    // are atomic), the window's thread while no capture thread runs and for
    // the first queueing in Start, which the capture thread leaves alone as
    // the parts are not done.
    std::array<std::byte, kBlockBytes> blockBytes_{};
    std::array<audio::WaveBuffer, kParts> parts_;
    std::size_t nextPart_ = 0;   // the part the device returns next; capture thread
    std::uint64_t runStart_ = 0; // the count of parts at the last Start; window's thread

    std::unique_ptr<audio::WaveInPort> port_; // null while idle
    std::unique_ptr<AutoResetEvent> event_;   // signalled by the port on every message
    std::atomic<bool> stopRequested_{false};  // set by the window's thread, read by the capture thread
    std::thread captureThread_;
};

} // namespace sg::monitor
