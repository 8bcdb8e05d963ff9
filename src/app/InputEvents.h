#pragma once

#include <QTimer>

#include <cstdint>
#include <string>

namespace sg::audio {
class DeviceEvents;
}

namespace sg::app {

class RecorderWindow;

// Follows the audio server's input events for the window. When the input
// monitoring runs on goes away, when the input device 0 stands for changes
// (the picked input came back, a new default input) or the server returns,
// it asks the monitoring controller to restart; a 按钮1 take whose input is
// lost is reported at once. It also installs, for the window's thread, the
// waiter that waits on the sound server through ui::waitHoldingHandlers, so
// a slow or frozen server never freezes the window.
//
// The news arrives on the server's thread as a generation number; a timer on
// the window's thread compares it with the one last acted on.
class InputEvents {
public:
    explicit InputEvents(RecorderWindow& window);
    ~InputEvents();
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;

    // Monitoring is about to (re)start: remember what it runs on.
    void monitoringStarting();

    static constexpr int kCheckPeriodMs = 100;
    // An open right after a source appears can fail while the server is
    // still setting it up: after an event, a monitoring start that failed is
    // tried again this many times (each restart waits 300 ms), then left for
    // the next event. No polling while nothing happens.
    static constexpr int kRetriesAfterEvent = 5;

private:
    void check();
    void reportLostTakeSoon();
    void reportLostTake();

    RecorderWindow& window_;
    audio::DeviceEvents* events_; // null for an input without events
    QTimer timer_;
    std::uint64_t seenGeneration_ = 0;
    std::string monitoredId_;  // the input monitoring last started on
    int retriesLeft_ = 0;      // of kRetriesAfterEvent, since the last event
    bool lossHandled_ = false; // the capture's loss was seen by the last check
};

} // namespace sg::app
