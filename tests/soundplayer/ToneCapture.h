#pragma once

// Captures what reaches the test server's null sink, from its monitor, with
// the time each piece arrived, so a test can ask whether a tone was heard and
// whether it was silent after some moment. The capture runs in a `parec`
// child, so the process under test keeps its one server connection (two
// libpulse connections in one process share free lists that the thread
// sanitizer cannot see through).

#include "ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sg::test {

class ToneCapture {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = 44100;

    // Starts capturing 2-channel 44100 Hz 16-bit from `source` in 10 ms
    // pieces. `ok()` is false when parec could not be started.
    explicit ToneCapture(const std::string& source = "nullsink.monitor");
    ~ToneCapture(); // stops and joins
    ToneCapture(const ToneCapture&) = delete;
    ToneCapture& operator=(const ToneCapture&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    void stop();

    // Left-channel samples of the pieces that arrived in [from, to).
    [[nodiscard]] std::vector<std::int16_t> samples(Clock::time_point from = Clock::time_point::min(),
                                                    Clock::time_point to = Clock::time_point::max()) const;

    // Number of 100 ms blocks in `samples` that are loud (RMS above 1000)
    // and carry at least `minShare` of their energy at `frequency`.
    [[nodiscard]] static int toneBlocks(const std::vector<std::int16_t>& samples, double frequency,
                                        double minShare = 0.8);
    // Largest absolute sample value.
    [[nodiscard]] static int peak(const std::vector<std::int16_t>& samples);
    // Waits (up to `limit`) until the monitor delivers in real time. A null
    // sink that nobody asked for low latency renders 2 s ahead; a sound
    // started before that block has run out is delayed and, by players that
    // follow their own clock, partly dropped.
    [[nodiscard]] bool waitUntilSteady(std::chrono::milliseconds limit) const;
    // Waits (up to `limit`) until a 100 ms block of the tone has arrived.
    [[nodiscard]] bool waitForTone(double frequency, std::chrono::milliseconds limit) const;

private:
    void run(int pipe); // reads parec's output until it ends

    struct Piece {
        Clock::time_point arrived;
        std::vector<std::int16_t> left;
    };

    bool ok_ = false;
    std::string error_;
    std::optional<ChildProcess> parec_; // its output pipe is read by the capture thread only
    mutable std::mutex mutex_;          // guards pieces_
    std::vector<Piece> pieces_;
    std::thread thread_;
};

} // namespace sg::test
