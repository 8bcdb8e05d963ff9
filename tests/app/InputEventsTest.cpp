// The window on the test servers' sound server while inputs come and go and
// the server freezes: monitoring follows the server's events, a lost take is
// reported at once, and the window never waits on a frozen server.
#include "PrivatePulseServer.h"
#include "QtTestGroup.h"
#include "RecordingSoundPlayer.h"
#include "ServerControl.h"
#include "app/ControlNames.h"
#include "app/RecorderWindow.h"
#include "platform/audio/InputChoice.h"
#include "platform/audio/PulseWaveIn.h"
#include "platform/shell/MessageBox.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace input_events_test {

using namespace sg;
using namespace std::chrono_literals;

namespace {

// Every input change must reach monitoring within a second; the margin
// covers pactl's own answer.
constexpr int kFollowMs = 1500;

// The window on the sound server, with --device when `device` is set, as the
// program starts it; message boxes are collected, not shown. (HOME is a
// folder of its own, so no remembered input applies.)
struct ServerWindow {
    QTemporaryDir home;
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<audio::WaveInSystem> input;
    audio::RecordingSoundPlayer sounds;
    std::unique_ptr<app::RecorderWindow> window;
    QStringList messages;
    shell::MessageBoxHook previousHook;

    explicit ServerWindow(std::optional<std::string> device = std::nullopt)
    {
        qputenv("HOME", home.path().toUtf8());
        std::string error;
        input = audio::makeInputSystem({}, audio::makePulseInput, error);
        previousHook = shell::setMessageBoxHook([this](const shell::MessageBoxRequest& r) { messages << r.text; });
        window = std::make_unique<app::RecorderWindow>(*input, sounds, device);
        window->show();
    }
    ~ServerWindow()
    {
        window.reset();
        shell::setMessageBoxHook(previousHook);
        qputenv("HOME", savedHome);
    }
    ServerWindow(const ServerWindow&) = delete;
    ServerWindow& operator=(const ServerWindow&) = delete;

    // Both monitoring streams (录音1 and 录音音波1) record from `source`.
    static bool monitoringOn(const std::string& source)
    {
        const std::vector<std::string> sources = test::sourcesRecordedBy(getpid());
        return sources.size() == 2 && sources[0] == source && sources[1] == source;
    }
    void click(const QString& button) { qobject_cast<QAbstractButton*>(window->form().widget(button))->click(); }
};

// The longest lateness of a 10 ms timer while it lives: how long the
// window's thread was held at a time.
class StallProbe {
public:
    StallProbe()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 late = clock_.restart() - kPeriodMs;
            worst_ = std::max(worst_, late);
        });
        clock_.start();
        timer_.start(kPeriodMs);
    }
    [[nodiscard]] qint64 worstMs() const { return worst_; }

private:
    static constexpr int kPeriodMs = 10;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ = 0;
};

} // namespace

class InputEventsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!test::testServerRunning())
            QSKIP("needs the test servers (scripts/test-servers.sh)");
    }

    void unpluggedInputMovesToTheDefaultAndBack()
    {
        test::SpareInput spare("sg_window_mic");
        QVERIFY(spare.plugged());
        const std::string fallback = test::defaultSource();
        ServerWindow w;
        // As the input menu picks it.
        w.window->tester().selected.selectId(spare.name());
        w.window->monitoring().restartSoon(app::RestartReason::inputPicked);
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(spare.name()), 3000);

        QVERIFY(spare.unplug());
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(fallback), kFollowMs);
        QVERIFY(spare.plug());
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(spare.name()), kFollowMs);
        QVERIFY(w.messages.isEmpty());
    }

    // --device naming an input that is not plugged: the window listens to the
    // default input meanwhile, as for a remembered pick, and takes the
    // input over once it is plugged.
    void absentDeviceOptionMonitorsTheDefaultUntilPlugged()
    {
        test::SpareInput spare("sg_window_later");
        QVERIFY(spare.unplug());
        const std::string fallback = test::defaultSource();
        ServerWindow w(spare.name());
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(fallback), 3000);
        QVERIFY(w.window->recorder().IsRecording());
        QVERIFY(spare.plug());
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(spare.name()), kFollowMs);
        QVERIFY(w.messages.isEmpty());
    }

    void defaultChangeIsFollowed()
    {
        test::SpareInput spare("sg_window_default");
        QVERIFY(spare.plugged());
        ServerWindow w;
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(test::defaultSource()), 3000);
        QVERIFY(test::pactl({"set-default-source", spare.name()}));
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(spare.name()), kFollowMs);
    }

    // The take keeps what it has, and the user hears of the loss at once,
    // not at the stop click; the stop still saves it.
    void lostTakeIsReportedAtOnce()
    {
        test::SpareInput spare("sg_window_take");
        ServerWindow w(spare.name());
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(spare.name()), 3000);
        w.click(app::control::kButton1);
        QTest::qWait(300);
        QVERIFY(spare.unplug());
        QTRY_VERIFY_WITH_TIMEOUT(w.messages.size() == 1, kFollowMs);
        QVERIFY2(w.messages[0].contains(QStringLiteral("断开")), qUtf8Printable(w.messages[0]));
        QCOMPARE(w.window->form().caption(app::control::kStatusLabel), QStringLiteral("输入设备已断开"));
        w.click(app::control::kButton1); // stop: the take is saved
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(w.home.path() + "/Desktop/Record").entryList(QDir::Files).isEmpty(), 3000);
    }

    // The box about the lost take waits for its OK button; meanwhile the
    // input comes back, and the level monitor follows it at once, not once
    // the box is answered. The hook runs an event loop of its own, as the
    // box does, until the level monitor records from the input again.
    void levelMonitorFollowsAReturningInputWhileTheLostTakeBoxIsOpen()
    {
        test::SpareInput spare("sg_window_back");
        bool followedUnderTheBox = false;
        ServerWindow w(spare.name());
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(spare.name()), 3000);
        shell::setMessageBoxHook([&](const shell::MessageBoxRequest& r) {
            w.messages << r.text;
            if (!r.text.contains(QStringLiteral("断开")) || !spare.plug())
                return;
            QElapsedTimer open;
            open.start();
            while (!followedUnderTheBox && open.elapsed() < 3 * kFollowMs) {
                QTest::qWait(20);
                const std::vector<std::string> sources = test::sourcesRecordedBy(getpid());
                followedUnderTheBox = std::find(sources.begin(), sources.end(), spare.name()) != sources.end();
            }
        });
        w.click(app::control::kButton1);
        QTest::qWait(300);
        QVERIFY(spare.unplug());
        QTRY_VERIFY_WITH_TIMEOUT(w.messages.size() == 1, kFollowMs);
        QVERIFY2(w.messages[0].contains(QStringLiteral("断开")), qUtf8Printable(w.messages[0]));
        QVERIFY(followedUnderTheBox);
        w.click(app::control::kButton1); // stop: the take is saved
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(w.home.path() + "/Desktop/Record").entryList(QDir::Files).isEmpty(), 3000);
    }

    // A frozen server: the window keeps its rhythm, a start click ends in a
    // message within 5 s, and Esc closes the window meanwhile. The server is
    // one of the test's own, so the shared one never stops.
    void frozenServerKeepsTheWindowResponsive()
    {
        audio::test::PrivatePulseServer server;
        if (!server.running())
            QSKIP("needs a PulseAudio of the test's own");
        const test::ScopedEnv ownServer("PULSE_SERVER", server.address()); // the window's and pactl's
        ServerWindow w;
        QTRY_VERIFY_WITH_TIMEOUT(ServerWindow::monitoringOn(test::defaultSource()), 3000);
        QWidget* window = w.window->form().window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        StallProbe probe;
        QElapsedTimer clicked;
        {
            test::FrozenServer frozen(server.pid());
            QVERIFY(frozen.frozen());
            clicked.start();
            w.click(app::control::kButton1);
            QVERIFY2(clicked.elapsed() < 5000, qPrintable(QString::number(clicked.elapsed())));
            QCOMPARE(w.messages.size(), 1);
            QVERIFY2(w.messages[0].contains(QStringLiteral("无法开始录音")), qUtf8Printable(w.messages[0]));
            // Esc while monitoring is being brought back on the frozen server.
            QTimer::singleShot(300, window, [window] { QTest::keyClick(window, Qt::Key_Escape); });
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 2000);
            QTest::qWait(1000);
        }
        // Held for a whole open (2 s) or more would mean the window waited on
        // the server; how short the stalls are is measured by the benchmark.
        QVERIFY2(probe.worstMs() < 1000, qPrintable(QString::number(probe.worstMs())));
    }
};

SG_QTEST_MAIN(InputEventsTest)

} // namespace input_events_test

#include "InputEventsTest.moc"
