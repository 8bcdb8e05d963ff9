#pragma once

#include "InputLevels.h"
#include "InputServerState.h"
#include "PeakHistory.h"
#include "PulseHandles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sg::audio {

class PulseCore;

// The property that marks a peak stream, so the state of this program's own
// capture streams leaves them out: they are no capture of the input in use.
inline constexpr const char* kPeakStreamProperty = "songguo-mic.peak";

// Every input's level for one PulseCore: while watched, one record stream per
// source with the server's peak detection (float, mono, 25 values a second,
// a fragment of one value), opened and closed as the server's state (the
// PulseInputState it follows) shows sources come and go. A stream that loses
// its source is not moved to another one (PA_STREAM_DONT_MOVE): it ends.
class PulsePeakStreams final : public InputLevels {
public:
    explicit PulsePeakStreams(PulseCore& core);
    ~PulsePeakStreams() override; // mainloop lock held

    // --- from the input state, mainloop lock held ---
    void sourcesChanged(pa_context* context, const InputServerState& state);
    void contextLost();

    void watch() override;
    void unwatch() override;
    std::uint64_t generation() const override { return generation_.load(); }
    void setListener(std::function<void()> listener) override;
    std::vector<InputLevel> levels(std::chrono::milliseconds span) const override;

private:
    struct Stream;
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void open(pa_context* context, const ServerSource& source);
    void closeAll();

    PulseCore& core_;

    // Mainloop lock.
    int watchers_ = 0;
    std::vector<std::unique_ptr<Stream>> streams_; // in the server's order
    pa_context* context_ = nullptr;
    std::vector<ServerSource> lastSources_; // as the state last showed them

    mutable std::mutex mutex_;                                   // guards histories_ and listener_
    std::vector<std::pair<std::string, PeakHistory>> histories_; // by source name, in the server's order
    std::function<void()> listener_;
    std::atomic<std::uint64_t> generation_{0};
};

} // namespace sg::audio
