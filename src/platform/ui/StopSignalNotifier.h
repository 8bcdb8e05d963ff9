#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace sg::ui {

// Turns SIGTERM, SIGINT and SIGHUP into a call of `handler` on the event
// loop's thread. The signal handler only writes the signal's number into a
// pipe (the self-pipe rule: no Qt call in a signal handler); a socket
// notifier reads it. Creating it unblocks the signals in the creating
// thread, so one that was held pending is delivered at once and read on the
// next turn of whichever event loop runs. One instance at a time; the
// previous handlers and signal mask come back when it goes.
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(std::function<void(int signal)> handler);
    ~StopSignalNotifier() override;
    StopSignalNotifier(const StopSignalNotifier&) = delete;
    StopSignalNotifier& operator=(const StopSignalNotifier&) = delete;

    // False when the pipe or a handler could not be set up.
    [[nodiscard]] bool active() const { return active_; }
    // True once a stop signal has been read (and handed to the handler).
    [[nodiscard]] bool received() const { return received_; }

private:
    void readSignals();

    std::function<void(int)> handler_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    bool active_ = false;
    bool received_ = false;
    sigset_t previousMask_{};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace sg::ui
