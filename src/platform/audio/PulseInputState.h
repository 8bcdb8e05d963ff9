#pragma once

#include "InputServerState.h"
#include "PulseHandles.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace sg::audio {

class PulseCore;
class PulsePeakStreams;

// What the server's introspection answers become; apart for the tests.
[[nodiscard]] ServerSource toServerSource(const pa_source_info& info);
[[nodiscard]] ServerCard toServerCard(const pa_card_info& info);
[[nodiscard]] ServerSink toServerSink(const pa_sink_info& info);
[[nodiscard]] OwnStream toOwnStream(const pa_source_output_info& info);

// The server's state of its inputs for one PulseCore: the sources, the cards
// and this program's own capture streams, asked anew after every server
// event the input watch passes on, and the mends. Query state: mainloop
// lock; the published state: its own mutex.
class PulseInputState final : public ServerInputControl {
public:
    explicit PulseInputState(PulseCore& core);
    ~PulseInputState() override; // mainloop lock held

    // --- from the input watch, mainloop lock held ---
    void contextReady(pa_context* context);
    void contextLost();
    void serverChanged(pa_context* context);
    // Passes every answered state's sources on to `peaks` from now on.
    void follow(PulsePeakStreams* peaks);

    std::uint64_t generation() const override { return generation_.load(); }
    std::optional<InputServerState> state() const override;
    bool settle(std::chrono::milliseconds timeout) override;
    bool apply(const Mend& mend, std::chrono::milliseconds timeout) override;

private:
    struct Query;
    // One item of a list the query asked for, or its end. Loop thread.
    template <typename Info> static void onItem(pa_context* context, const Info* info, int eol, void* query);
    void ask(pa_context* context);
    void queryProgressed(); // loop thread
    void dropQuery();

    PulseCore& core_;

    // Mainloop lock.
    pa_context* context_ = nullptr;
    std::uint32_t ownClient_ = PA_INVALID_INDEX;
    std::unique_ptr<Query> query_;    // asked, not answered yet
    std::unique_ptr<Query> answered_; // kept until its callback has returned
    static constexpr int kParts = 5;  // the questions of one query
    std::array<pulse::OperationHandle, kParts> operations_;
    bool askAgain_ = false; // an event came while a query ran
    PulsePeakStreams* peaks_ = nullptr;

    std::atomic<std::uint64_t> heard_{0};   // events heard (and connections made)
    std::atomic<std::uint64_t> covered_{0}; // the `heard_` the published state answers
    std::atomic<std::uint64_t> generation_{0};
    mutable std::mutex stateMutex_; // guards state_
    std::optional<InputServerState> state_;
};

} // namespace sg::audio
