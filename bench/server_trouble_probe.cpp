// The window on the sound server while the server is in trouble: how long the
// window's thread is held (the lateness of a 10 ms probe timer), how long
// monitoring takes to reach the default input after the input in use was
// unloaded (10 times), how long a start click takes to end in a message on a
// frozen server, and (PulseAudio only) how long monitoring takes to run again
// after the server was killed and started again.
//
// Run by bench/server_trouble.sh inside scripts/test-servers.sh.
#include "RecordingSoundPlayer.h"
#include "ServerControl.h"
#include "app/ControlNames.h"
#include "app/RecorderWindow.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/PulseWaveIn.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace sg;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool monitoringOn(const std::string& source)
{
    const auto sources = test::sourcesRecordedBy(getpid());
    return sources.size() == 2 && sources[0] == source && sources[1] == source;
}

// The probe: a 10 ms timer on the window's thread and its worst lateness.
class StallProbe {
public:
    StallProbe()
    {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { worst_ = std::max(worst_, clock_.restart() - kPeriodMs); });
        clock_.start();
        timer_.start(kPeriodMs);
    }
    qint64 takeWorst() { return std::exchange(worst_, 0); }

private:
    static constexpr int kPeriodMs = 10;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

// Runs `action` on a worker while the window's thread keeps dispatching.
void whileDispatching(const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        action();
        done = true;
    });
    while (!done)
        ui::waitDispatching(5);
    worker.join();
}

std::vector<std::string> commandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');)
        args.push_back(arg);
    return args;
}

pid_t spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (!test::testServerRunning()) {
        std::puts("server_trouble_probe: run it inside scripts/test-servers.sh");
        return 0;
    }
    auto spare = std::make_unique<test::SpareInput>("sg_bench_mic");
    const std::string fallback = test::defaultSource();
    std::string error;
    auto input = audio::makeInputSystem({}, audio::makePulseInput, error);
    audio::RecordingSoundPlayer sounds;
    QStringList messages;
    Clock::time_point messageAt;
    shell::setMessageBoxHook([&](const shell::MessageBoxRequest& r) {
        messages << r.text;
        messageAt = Clock::now();
    });
    auto window = std::make_unique<app::RecorderWindow>(*input, sounds, std::nullopt);
    window->show();
    window->tester().selected.selectId(spare->name()); // as the input menu picks it
    window->monitoring().restartSoon(app::RestartReason::inputPicked);
    whileDispatching([&] { test::waitUntil([&] { return monitoringOn(spare->name()); }, 5s); });

    StallProbe probe;
    qint64 worstStall = 0;
    auto report = [&](const char* phase) {
        const qint64 worst = probe.takeWorst();
        worstStall = std::max(worstStall, worst);
        std::printf("  longest stall while %-34s %4lld ms\n", phase, static_cast<long long>(worst));
    };

    // 1. The input in use unloaded and loaded again, 10 times.
    std::vector<double> toDefault, back;
    for (int i = 0; i < 10; ++i) {
        whileDispatching([&] {
            const auto start = Clock::now();
            spare->unplug();
            if (test::waitUntil([&] { return monitoringOn(fallback); }, 5s))
                toDefault.push_back(msSince(start));
            const auto again = Clock::now();
            spare->plug();
            if (test::waitUntil([&] { return monitoringOn(spare->name()); }, 5s))
                back.push_back(msSince(again));
        });
    }
    std::printf("unloading the input in use -> monitoring on the default: median %.0f ms, worst %.0f ms (%zu/10)\n",
                median(toDefault), toDefault.empty() ? 0.0 : *std::max_element(toDefault.begin(), toDefault.end()),
                toDefault.size());
    std::printf("loading it again -> monitoring back on it:             median %.0f ms (%zu/10)\n", median(back),
                back.size());
    report("the source was unloaded/loaded:");

    // 2. The server frozen; a start click meanwhile.
    auto* button = qobject_cast<QAbstractButton*>(window->form().widget(app::control::kButton1));
    Clock::time_point clickedAt;
    {
        test::FrozenServer frozen(test::pulseServerPid());
        clickedAt = Clock::now();
        QTimer::singleShot(0, button, [button] { button->click(); });
        whileDispatching([] { std::this_thread::sleep_for(6s); });
    }
    std::printf("start click on a frozen server -> message: %.0f ms (%s)\n",
                messages.isEmpty() ? -1.0 : std::chrono::duration<double, std::milli>(messageAt - clickedAt).count(),
                messages.isEmpty() ? "no message" : qUtf8Printable(messages.last().section(u'\n', 0, 0)));
    report("the server was frozen:");
    whileDispatching([&] { test::waitUntil([&] { return monitoringOn(spare->name()); }, 5s); });
    report("the server came back:");

    // 3. The server killed and started again (PulseAudio: its own command line).
    const pid_t server = test::pulseServerPid();
    const std::vector<std::string> command = commandLineOf(server);
    pid_t restarted = 0;
    if (!command.empty() && command[0].find("pulseaudio") != std::string::npos) {
        spare.reset(); // its modules go with the server
        double backAfter = -1;
        whileDispatching([&] {
            ::kill(server, SIGKILL);
            std::this_thread::sleep_for(500ms);
            restarted = spawn(command);
            const auto start = Clock::now();
            test::waitUntil([] { return test::pactl({"info"}).has_value(); }, 5s);
            const double serverUp = msSince(start);
            if (test::waitUntil([&] { return test::sourcesRecordedBy(getpid()).size() == 2; }, 5s))
                backAfter = msSince(start) - serverUp;
        });
        std::printf("server killed and started again -> monitoring running: %.0f ms after the server answered\n",
                    backAfter);
        report("the server was killed/restarted:");
    } else {
        std::puts("(server kill and restart: PulseAudio only, skipped)");
    }
    std::printf("LONGEST UI STALL: %lld ms\n", static_cast<long long>(worstStall));

    window.reset();
    spare.reset();
    if (restarted != 0) {
        ::kill(restarted, SIGTERM);
        waitpid(restarted, nullptr, 0);
    }
    return 0;
}
