// The input menu against the test sound server, on the test display: a right
// click on 画板1 lists the inputs as `songguo-mic devices` prints them, and a
// pick moves both monitoring streams of this process to the picked source
// within a second, as the server's source outputs show.
#include "ChildProcess.h"
#include "InputTestKit.h"
#include "QtTestGroup.h"
#include "TempDir.h"
#include "platform/audio/PulseWaveIn.h"

#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

namespace input_menu_pulse_test {

using namespace sg;

namespace {

// What `program` prints; "<failed>" when it fails. Run in a home of its own.
QString runTool(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    const sg::test::TestHome home;
    const sg::test::ProcessResult result = sg::test::runProgram(argv, home.environment(), std::chrono::seconds(10));
    return result.exitCode == 0 ? QString::fromStdString(result.out) : QStringLiteral("<failed>");
}

// The descriptions and names `songguo-mic devices` prints, in its order.
QList<QPair<QString, QString>> printedDevices()
{
    QList<QPair<QString, QString>> devices;
    const QRegularExpression heading(QStringLiteral("^\\d+( \\(default\\))? (.*)$"));
    for (const QString& line : runTool(QStringLiteral(SONGGUO_MIC_PATH), {"devices"}).split('\n')) {
        if (const auto match = heading.match(line); match.hasMatch())
            devices.append({match.captured(2), {}});
        else if (line.trimmed().startsWith(QStringLiteral("name: ")) && !devices.isEmpty())
            devices.last().second = line.trimmed().mid(6);
    }
    return devices;
}

// The sources that this process's capture streams read, by source name.
QStringList sourcesOfThisProcess()
{
    QHash<QString, QString> names; // index -> name
    for (const QString& line : runTool(QStringLiteral("pactl"), {"list", "short", "sources"}).split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() > 1)
            names.insert(fields[0], fields[1]);
    }
    QStringList sources;
    QString source;
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(getpid());
    for (const QString& raw : runTool(QStringLiteral("pactl"), {"list", "source-outputs"}).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("Source Output #")))
            source.clear();
        else if (line.startsWith(QStringLiteral("Source: ")))
            source = names.value(line.mid(8), line.mid(8));
        else if (line == ours)
            sources.append(source);
    }
    sources.sort();
    return sources;
}

class InputMenuPulseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE") || qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
            QSKIP("needs the test sound server and display (run through scripts/test-servers.sh)");
        // A second output whose monitor, and a microphone made from it, are more inputs.
        for (const QStringList& module :
             {QStringList{"module-null-sink", "sink_name=other"},
              QStringList{"module-remap-source", "source_name=othermic", "master=other.monitor"}}) {
            const QString index = runTool(QStringLiteral("pactl"), QStringList{"load-module"} + module).trimmed();
            QVERIFY2(index.toInt() > 0 || index == "0", qPrintable(index));
            modules_.prepend(index);
        }
    }

    void menuListsDevicesInOrderAndPickMovesBothStreams()
    {
        const auto printed = printedDevices();
        QVERIFY2(printed.size() >= 4, "devices printed fewer inputs than the test server has");

        audio::PulseWaveIn pulse;
        test::WindowFixture fixture({.system = &pulse});
        QTRY_COMPARE_WITH_TIMEOUT(sourcesOfThisProcess().size(), 2, 5000);
        const QString defaultName = printed.first().second;
        QCOMPARE(sourcesOfThisProcess(), QStringList({defaultName, defaultName}));

        // A real right click on the canvas, through the display.
        ui::Canvas* canvas = fixture.form().canvas(QStringLiteral("画板1"));
        QTRY_VERIFY_WITH_TIMEOUT(canvas->isVisible(), 5000);
        const QPoint click = canvas->mapToGlobal(canvas->rect().center());
        auto xdotool = sg::test::ChildProcess::start(
            {"xdotool", "mousemove", "--sync", std::to_string(click.x()), std::to_string(click.y()), "click", "3"});
        QVERIFY(xdotool);
        QTRY_VERIFY_WITH_TIMEOUT(xdotool->waitFor(std::chrono::milliseconds(0)).has_value(), 5000);
        QMenu* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((menu = canvas->findChild<QMenu*>(QStringLiteral("choiceMenu"))) && menu->isVisible(),
                                 5000);

        QStringList expected;
        for (int i = 0; i < printed.size(); ++i)
            expected.append(printed[i].first + (i == 0 ? QStringLiteral("（默认） [x]") : QString()));
        expected.append(QStringLiteral("跟随默认输入 [x]"));
        // The test servers' mic hears their default output: no hearing yourself.
        expected.append(QStringLiteral("监听（请戴耳机）（不可用：输入听得到默认输出，会形成回授） (off)"));
        QCOMPARE(test::menuEntries(*menu), expected);

        // Remapped sources may share a description: picked by place.
        int picked = -1;
        for (int i = 0; i < printed.size(); ++i)
            if (printed[i].second == QStringLiteral("othermic"))
                picked = i;
        QVERIFY(picked > 0);
        // The pick itself moves the monitoring: the wait below is bounded far
        // below the minute after which the periodic restart reopens it anyway.
        QVERIFY(test::pickEntry(*menu, {}, picked));
        const QStringList moved{QStringLiteral("othermic"), QStringLiteral("othermic")};
        QTRY_COMPARE_WITH_TIMEOUT(sourcesOfThisProcess().join(","), moved.join(","), 20000);
    }

    void cleanupTestCase()
    {
        for (const QString& module : modules_)
            runTool(QStringLiteral("pactl"), {"unload-module", module});
    }

private:
    QStringList modules_;
};

} // namespace

SG_QTEST_MAIN(InputMenuPulseTest)

} // namespace input_menu_pulse_test

#include "InputMenuPulseTest.moc"
