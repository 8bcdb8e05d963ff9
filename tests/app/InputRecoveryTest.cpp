// How the window brings monitoring back, offscreen on the simulated input:
// at once after the input in use was lost, when the input system tells that
// its inputs changed (never by trying on every tick), and after a start of
// 按钮1 that failed.
#include "QtTestGroup.h"
#include "RecordingSoundPlayer.h"
#include "SimulatedInputWrapper.h"
#include "app/ControlNames.h"
#include "app/RecorderWindow.h"
#include "platform/audio/DeviceEvents.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "platform/shell/MessageBox.h"
#include "record/WaveRecord.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace input_recovery_test {

using namespace sg;

namespace {

const QString kRestartTimer = QStringLiteral("时钟4");
constexpr int kPromptlyMs = 500; // a few checks of the window's input events

// The simulated input with events the test sends by hand.
class EventfulInput final : public test::SimulatedInputWrapper, public audio::DeviceEvents {
public:
    void announceChange() { ++generation_; }

    audio::DeviceEvents* deviceEvents() override { return this; }

    std::uint64_t generation() const override { return generation_.load(); }
    std::optional<std::vector<audio::InputDevice>> snapshot() const override { return std::nullopt; }

private:
    std::atomic<std::uint64_t> generation_{0};
};

// The window on that input, monitoring once shown; 时钟4 stopped so that
// only the ticks a test fires count; message boxes collected.
struct Fixture {
    QTemporaryDir home;
    EventfulInput input;
    audio::RecordingSoundPlayer sounds;
    std::unique_ptr<app::RecorderWindow> window;
    QStringList messages;
    shell::MessageBoxHook previousHook;

    explicit Fixture(unsigned devices = 1)
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("TMPDIR", home.path().toUtf8());
        input.simulated.setDeviceCount(devices);
        previousHook = shell::setMessageBoxHook([this](const shell::MessageBoxRequest& r) { messages << r.text; });
        window = std::make_unique<app::RecorderWindow>(input, sounds);
        window->show();
        window->form().setPeriod(kRestartTimer, 0);
    }
    ~Fixture()
    {
        window.reset();
        shell::setMessageBoxHook(previousHook);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    record::WaveRecord& recorder() { return window->recorder(); }
    void click(const QString& button) { qobject_cast<QAbstractButton*>(window->form().widget(button))->click(); }
};

} // namespace

class InputRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    // A lost input is replaced at once, not at the next periodic restart.
    void lostInputIsReplacedAtOnce()
    {
        Fixture f;
        QVERIFY(f.recorder().IsRecording());
        f.input.simulated.loseDevice();
        QVERIFY(!f.recorder().IsRecording());
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder().IsRecording(), kPromptlyMs);
        QCOMPARE(f.recorder().Health(), audio::PortError::ok);
        QCOMPARE(f.window->monitoring().restartCounter(), 1);
        QCOMPARE(f.input.simulated.openPortCount(), 2u);
    }

    // Without any input at start, ticks do not look again: the news that an
    // input appeared does, at once.
    void missingInputIsTakenWhenTheSystemTellsOfIt()
    {
        Fixture f(0);
        QVERIFY(!f.recorder().IsRecording());
        QVERIFY(f.window->state().monitoringUnavailable());

        f.input.simulated.setDeviceCount(1);
        f.window->form().fireTick(kRestartTimer);
        QTest::qWait(kPromptlyMs);
        QVERIFY2(!f.recorder().IsRecording(), "no restart without news from the input system");

        f.input.announceChange();
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder().IsRecording(), kPromptlyMs);
        QVERIFY(!f.window->state().monitoringUnavailable());
        QCOMPARE(f.input.simulated.openPortCount(), 2u);
    }

    // A take that cannot start does not leave the display flat.
    void failedStartBringsMonitoringBack()
    {
        Fixture f;
        f.input.simulated.setRefuseOpen(true);
        f.click(app::control::kButton1);
        f.input.simulated.setRefuseOpen(false);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(!f.recorder().IsRecording());
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder().IsRecording(), kPromptlyMs);
        QCOMPARE(f.input.simulated.openPortCount(), 2u);
    }

    // A take whose input is lost is reported at once and saved at the stop
    // click; monitoring runs again right after.
    void lostTakeIsReportedThenMonitoringReturns()
    {
        Fixture f;
        f.click(app::control::kButton1);
        QVERIFY(f.recorder().IsRecording());
        f.input.simulated.advance(std::chrono::milliseconds(200));
        f.input.simulated.loseDevice();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.size() == 1, kPromptlyMs);
        QCOMPARE(f.window->form().caption(app::control::kStatusLabel), QStringLiteral("输入设备已断开"));
        QTest::qWait(200);
        QCOMPARE(f.messages.size(), 1); // once

        f.click(app::control::kButton1); // stop and save
        QVERIFY(!QDir(f.home.path() + "/Desktop/Record").entryList(QDir::Files).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(f.recorder().IsRecording(), kPromptlyMs);
    }
};

SG_QTEST_MAIN(InputRecoveryTest)

} // namespace input_recovery_test

#include "InputRecoveryTest.moc"
