#pragma once

#include "PulseHandles.h"
#include "WaveInPort.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace sg::audio::pulse {

struct SourceEntry {
    std::string name;
    std::string description;
    bool monitor = false;
};

// One question to the server about its inputs: the default source's name and
// the list of sources. Filled by the introspection callbacks on the loop
// thread; read by whoever asked once both parts are done.
struct SourceQuery {
    std::string defaultName;
    std::vector<SourceEntry> sources;
    std::atomic<bool> serverDone{false};
    std::atomic<bool> listDone{false};
    std::function<void()> progressed; // loop thread, after each part arrived

    [[nodiscard]] bool complete() const { return serverDone && listDone; }
};

// Sends both requests; `query` must stay until both are done or cancelled.
// False when the context refused them. Mainloop lock held.
bool askSources(pa_context* context, SourceQuery& query, OperationHandle& serverInfo, OperationHandle& sourceList);

// The inputs in device-number order: the default source, the other capture
// sources, then the monitors of outputs, each group in the server's order.
[[nodiscard]] std::vector<InputDevice> orderInputs(const SourceQuery& query);

} // namespace sg::audio::pulse
