// The input menu on 画板1, offscreen over a listed simulated input: the
// entries in device-number order, the pick moving both monitoring streams and
// the next take, the pick remembered across a restart, a remembered input
// that is gone, --device over the remembered pick, and the way back to
// following the server's default input.
#include "InputTestKit.h"
#include "QtTestGroup.h"
#include "app/Handlers.h"
#include "app/InputSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>

namespace input_menu_test {

using namespace sg;
using test::ListedInput;

namespace {

const QString kStartButton = QStringLiteral("按钮1");

class InputMenuTest : public QObject {
    Q_OBJECT

private slots:
    void entriesFollowDeviceNumbers()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("输入设备"));
        // The default first, then the others as the server lists them.
        QCOMPARE(test::menuEntries(*menu),
                 QStringList({"Mic B（默认） [x]", "Mic A", "Monitor of Out", "跟随默认输入 [x]"}));
    }

    // With server events the menu shows what they last told, at once: it
    // never waits for a listing of its own.
    void entriesComeFromTheEventsSnapshot()
    {
        ListedInput input(test::threeInputs());
        input.hear({{"mic-b", "Mic B", true}, {"usb", "USB Mic", false}});
        test::WindowFixture fixture({.system = &input});
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(test::menuEntries(*menu), QStringList({"Mic B（默认） [x]", "USB Mic", "跟随默认输入 [x]"}));
    }

    // While the menu is open each input's entry shows the level its peak
    // stream last told, renewed when the stream's thread says values came.
    void entriesFollowTheLevels()
    {
        ListedInput input(test::threeInputs());
        test::ToldLevels levels;
        input.levels = &levels;
        test::WindowFixture fixture({.system = &input});
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(levels.watchers.load(), 1);
        const auto level = [](const char* name, double peak) { return audio::InputLevel{name, peak, peak, 5}; };
        // The input in use also carries the tooltip's verdict, whichever it is now.
        const QRegularExpression verdict(QStringLiteral("，(有信号|无声音|削波|无输入)$"));
        const auto texts = [&] {
            QStringList shown;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    shown.append(action->text());
            if (shown.size() < 3 || !shown.first().contains(verdict))
                return QStringLiteral("no verdict: ") + shown.join('|');
            shown.first().remove(verdict);
            return shown.mid(0, 3).join('|');
        };
        levels.hear({level("mic-a", -12.4), level("mic-b", -40.0), level("out.monitor", -75.0)});
        QTRY_COMPARE(texts(), QStringList({"Mic B（默认）　▮▮▯▯▯▯ −40 dBFS", "Mic A　▮▮▮▮▮▯ −12 dBFS",
                                           "Monitor of Out　▯▯▯▯▯▯ −75 dBFS"})
                                  .join('|'));
        // The tone moves to the other input.
        levels.hear({level("mic-a", -130.0), level("mic-b", -3.0), level("out.monitor", -75.0)});
        QTRY_COMPARE(texts(), QStringList({"Mic B（默认）　▮▮▮▮▮▮ −3 dBFS", "Mic A　▯▯▯▯▯▯ −∞ dBFS",
                                           "Monitor of Out　▯▯▯▯▯▯ −75 dBFS"})
                                  .join('|'));
        // Closed, the streams go and nothing is told any more.
        menu->close();
        QTRY_COMPARE(levels.watchers.load(), 0);
        QVERIFY(!levels.listened());
    }

    void pickMovesBothStreamsAndTheNextTake()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-b"));
        QCOMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("mic-b"));

        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("Monitor of Out")));
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("out.monitor"));
        QCOMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("out.monitor"));

        menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(test::menuEntries(*menu),
                 QStringList({"Mic B（默认）", "Mic A", "Monitor of Out [x]", "跟随默认输入"}));
        menu->close();

        fixture.click(kStartButton);
        QCOMPARE(input.lastOpenAt(audio::kTakeFormat.sampleRate), std::string("out.monitor"));
        fixture.click(kStartButton);
    }

    // A pick while a monitoring restart waits is taken over once it ended.
    void pickDuringARestartIsTakenOverAfterIt()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        bool picked = false;
        QTimer::singleShot(50, [&] {
            if (QMenu* menu = test::openInputMenu(*fixture.window))
                picked = test::pickEntry(*menu, QStringLiteral("Monitor of Out"));
        });
        fixture.window->monitoring().restart(app::RestartReason::periodic);
        QVERIFY(picked);
        QTRY_COMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("out.monitor"));
        QTRY_COMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("out.monitor"));
    }

    void pickDuringTakeKeepsTheTakesInput()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        fixture.click(kStartButton);
        QVERIFY(fixture.window->state().takeInProgress());
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("Mic A")));
        QVERIFY(fixture.window->state().takeInProgress());
        QCOMPARE(input.lastOpenAt(audio::kTakeFormat.sampleRate), std::string("mic-b"));
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));
        fixture.click(kStartButton);
        QVERIFY(!fixture.window->state().takeInProgress());
    }

    void pickSurvivesRestart()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("Mic A")));
        QVERIFY(QFile::exists(fixture.homeFile(QStringLiteral(".config/songguo-mic/input.ini"))));

        restart(fixture, input);
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));
        QCOMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("mic-a"));
        menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(test::menuEntries(*menu),
                 QStringList({"Mic B（默认）", "Mic A [x]", "Monitor of Out", "跟随默认输入"}));
    }

    void absentRememberedInputFallsBackToDefault()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        app::rememberInput({"usb-mic", "USB Mic"});
        restart(fixture, input);
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-b"));
        QCOMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("mic-b"));
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(test::menuEntries(*menu), QStringList({"Mic B（默认） [x]", "Mic A", "Monitor of Out",
                                                        "USB Mic（未连接） (off)", "跟随默认输入"}));
        menu->close();

        // Plugged in again: the next monitoring start finds it.
        auto listing = test::threeInputs();
        listing.push_back({"usb-mic", "USB Mic", false});
        input.setListing(listing);
        fixture.window->monitoring().restart(app::RestartReason::inputPicked);
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("usb-mic"));
    }

    void deviceOptionOverridesTheRememberedPickForOneRun()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        app::rememberInput({"mic-a", "Mic A"});
        restart(fixture, input, std::string("monitor"));
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("out.monitor"));
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(test::menuEntries(*menu),
                 QStringList({"Mic B（默认）", "Mic A", "Monitor of Out [x]", "跟随默认输入"}));
        menu->close();
        QCOMPARE(app::loadRememberedInput()->id, std::string("mic-a"));

        restart(fixture, input);
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));
    }

    // After a pick, the last entry goes back to the server's default input:
    // nothing is remembered, and a new default is followed.
    void followDefaultForgetsThePickAndFollowsTheDefault()
    {
        ListedInput input(test::threeInputs());
        test::WindowFixture fixture({.system = &input});
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("Mic A")));
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));

        menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("跟随默认输入")));
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-b"));
        QCOMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("mic-b"));
        QVERIFY(!app::loadRememberedInput());
        menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(test::menuEntries(*menu),
                 QStringList({"Mic B（默认） [x]", "Mic A", "Monitor of Out", "跟随默认输入 [x]"}));
        menu->close();

        // The server's default moves to Mic A: the next start follows it,
        // also after a restart of the window.
        auto listing = test::threeInputs();
        for (auto& device : listing)
            device.isDefault = device.id == "mic-a";
        input.setListing(listing);
        fixture.window->monitoring().restart(app::RestartReason::inputPicked);
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));
        restart(fixture, input);
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));
    }

private:
    static void restart(test::WindowFixture& fixture, ListedInput& input,
                        std::optional<std::string> deviceOverride = std::nullopt)
    {
        fixture.window.reset();
        fixture.window = std::make_unique<app::RecorderWindow>(input, fixture.sounds, deviceOverride);
        fixture.window->show();
        fixture.form().setPeriod(QStringLiteral("时钟4"), 0);
    }
};

} // namespace

SG_QTEST_MAIN(InputMenuTest)

} // namespace input_menu_test

#include "InputMenuTest.moc"
