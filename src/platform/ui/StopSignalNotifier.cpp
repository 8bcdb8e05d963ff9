#include "platform/ui/StopSignalNotifier.h"
#include "platform/ui/StopSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace sg::ui {

namespace {

std::array<struct sigaction, kStopSignals.size()> previousActions{};
std::atomic<int> pipeWriteEnd{-1}; // read by the signal handler

extern "C" void onStopSignal(int signal)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    if (const int fd = pipeWriteEnd.load(); fd >= 0)
        (void)::write(fd, &byte, 1); // a full pipe already holds a stop request
    errno = savedErrno;
}

} // namespace

StopSignalNotifier::StopSignalNotifier(std::function<void(int)> handler) : handler_(std::move(handler))
{
    const sigset_t set = stopSignalSet();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe, the signals end the program by their default action.
        (void)pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    pipeWriteEnd.store(writeEnd_);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignalNotifier::readSignals);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = true;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        active_ = ::sigaction(kStopSignals[i], &action, &previousActions[i]) == 0 && active_;
    // Only now that the handler writes into the pipe: a signal held since
    // the start is delivered here, to this thread (the threads started
    // while they were held keep them blocked).
    (void)pthread_sigmask(SIG_UNBLOCK, &set, &previousMask_);
}

StopSignalNotifier::~StopSignalNotifier()
{
    if (readEnd_ < 0)
        return;
    (void)pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        (void)::sigaction(kStopSignals[i], &previousActions[i], nullptr);
    pipeWriteEnd.store(-1);
    notifier_.reset();
    ::close(readEnd_);
    ::close(writeEnd_);
}

void StopSignalNotifier::readSignals()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(readEnd_, &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    received_ = true;
    if (handler_)
        handler_(last);
}

} // namespace sg::ui
