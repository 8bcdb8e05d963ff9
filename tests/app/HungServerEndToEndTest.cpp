// The real program under the test display with a sound server that hangs:
// PULSE_SERVER names a socket that takes every connection and never answers,
// or a PulseAudio of the test's own that stops (SIGSTOP) once the window
// listens to it. The end of a desktop session sends SIGTERM and allows about
// 2 s; the window must be gone by then, whatever waits on the server are
// running, also once a click has opened the box saying the take could not
// start.
#include "PrivatePulseServer.h"
#include "QtTestGroup.h"
#include "ServerControl.h"
#include "SilentServer.h"
#include "ToolProcess.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <csignal>

namespace hung_server_end_to_end_test {

using namespace std::chrono_literals;

namespace {

using e2e::titledWindows;
using sg::test::ChildProcess;

// What a session's end gives a program between SIGTERM and SIGKILL.
constexpr auto kExitBudget = 2s;

} // namespace

class HungServerEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stopSignalEndsTheWindowInTime_data();
    void stopSignalEndsTheWindowInTime();
    void stopSignalEndsTheWindowOnAFrozenServerInTime();
    void escapeOnAFrozenServerEndsTheProgram();
    void cleanup();

private:
    // Starts the program on the sound server at `address`; its window, or
    // empty when none appeared.
    QString startProgramOn(const sg::test::TestHome& home, const std::string& address);
    // SIGTERM, then whether the program ended well within a session's end.
    void expectTheStopEndsItInTime();
    // Starts the program on `server`, waits until it listens, freezes the
    // server and clicks 按钮1, whose start then waits on it; the window.
    QString clickWhileTheServerIsFrozen(const sg::test::TestHome& home,
                                        const sg::audio::test::PrivatePulseServer& server,
                                        std::optional<sg::test::FrozenServer>& frozen);

    std::optional<ChildProcess> program_; // ended by its pid when reset
};

QString HungServerEndToEndTest::startProgramOn(const sg::test::TestHome& home, const std::string& address)
{
    std::vector<std::string> environment = home.environment();
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("PULSE_SERVER=" + address);
    program_ = ChildProcess::start(e2e::command(QStringLiteral(SONGGUO_MIC_PATH), {}), environment);
    return program_ ? e2e::waitForWindow(e2e::kWindowTitle) : QString();
}

void HungServerEndToEndTest::expectTheStopEndsItInTime()
{
    program_->signal(SIGTERM);
    std::this_thread::sleep_for(kExitBudget);
    const std::optional<int> status = program_->waitFor(0ms);
    QVERIFY2(status, "still running when the session's end would kill it");
    QCOMPARE(*status, 0);
}

void HungServerEndToEndTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test display (run through scripts/test-servers.sh)");
}

void HungServerEndToEndTest::stopSignalEndsTheWindowInTime_data()
{
    QTest::addColumn<bool>("clicked");
    // Right after the map, monitoring's first start waits on the server.
    QTest::newRow("while monitoring starts") << false;
    // 按钮1's start waited in vain and its box is open; monitoring then
    // tries the server again.
    QTest::newRow("with the box of a take that could not start") << true;
}

void HungServerEndToEndTest::stopSignalEndsTheWindowInTime()
{
    QFETCH(bool, clicked);
    const sg::test::TestHome home;
    const sg::test::SilentServer server((home / "native").string());
    QVERIFY(server.listening());
    const QString window = startProgramOn(home, server.address());
    QVERIFY(!window.isEmpty());
    if (clicked) {
        QVERIFY(e2e::clickRecordButton(window));
        // The box is the second window with the title.
        QTRY_VERIFY_WITH_TIMEOUT(titledWindows().size() == 2, 30000);
    }
    expectTheStopEndsItInTime();
}

QString HungServerEndToEndTest::clickWhileTheServerIsFrozen(const sg::test::TestHome& home,
                                                            const sg::audio::test::PrivatePulseServer& server,
                                                            std::optional<sg::test::FrozenServer>& frozen)
{
    const QString window = startProgramOn(home, server.address());
    if (window.isEmpty())
        return window;
    // Both monitoring streams run: the window has taken the server.
    const bool listening = QTest::qWaitFor(
        [&] {
            std::string outputs;
            (void)server.pactl({"list", "short", "source-outputs"}, &outputs);
            return std::count(outputs.begin(), outputs.end(), '\n') >= 3; // the remap source's, and our two
        },
        10000);
    frozen.emplace(server.pid());
    if (!listening || !frozen->frozen() || !e2e::clickRecordButton(window))
        return {};
    std::this_thread::sleep_for(300ms); // the click's start is waiting on the server
    return window;
}

// The server stops while 按钮1's start waits on it, on the window's thread,
// and the session ends meanwhile. The window's waiter keeps its events
// flowing and the stop ends every wait on the server, also those of the
// sound server's module: the program, the window's module and the sound
// server's module each carry the waits, and must answer them as one.
void HungServerEndToEndTest::stopSignalEndsTheWindowOnAFrozenServerInTime()
{
    const sg::audio::test::PrivatePulseServer server;
    if (!server.running())
        QSKIP("needs a PulseAudio of the test's own");
    const sg::test::TestHome home;
    std::optional<sg::test::FrozenServer> frozen;
    QVERIFY(!clickWhileTheServerIsFrozen(home, server, frozen).isEmpty());
    expectTheStopEndsItInTime();
}

// Esc in the same wait: the close waits for the start's handler, and then
// the program ends, once the waits of its way out on the frozen server have
// run their course (no session's end shortens them). It used to run on
// without a window.
void HungServerEndToEndTest::escapeOnAFrozenServerEndsTheProgram()
{
    const sg::audio::test::PrivatePulseServer server;
    if (!server.running())
        QSKIP("needs a PulseAudio of the test's own");
    const sg::test::TestHome home;
    std::optional<sg::test::FrozenServer> frozen;
    const QString window = clickWhileTheServerIsFrozen(home, server, frozen);
    QVERIFY(!window.isEmpty());
    QVERIFY(e2e::runTool(QStringLiteral("xdotool"), {"key", "--window", window, "Escape"}));
    // Each wait on the server is bounded (2 s); a program that never ends
    // is what this looks for.
    const std::optional<int> status = program_->waitFor(30s);
    QVERIFY2(status, "still running without its window");
    QCOMPARE(*status, 0);
}

void HungServerEndToEndTest::cleanup()
{
    e2e::showOutputOnFailure(program_);
    program_.reset();
}

SG_QTEST_GUILESS_MAIN(HungServerEndToEndTest)

} // namespace hung_server_end_to_end_test

#include "HungServerEndToEndTest.moc"
