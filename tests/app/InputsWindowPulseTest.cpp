// The window against the test sound server (PulseAudio or PipeWire): the
// sound found on a second input of the test's own (a null sink and a remap
// source of its monitor, with a tone played into that sink only) named in
// the tooltip and mended from the menu; and "监听（请戴耳机）", refused on the
// test servers' own loop and playing to a second output otherwise.
#include "InputTestKit.h"
#include "QtTestGroup.h"
#include "ServerControl.h"
#include "app/Handlers.h"
#include "platform/audio/PulseWaveIn.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <string>

#include <unistd.h>

namespace inputs_window_pulse_test {

using namespace sg;
using sg::test::pactl;

namespace {

// The playback streams of this process.
int ownPlaybackStreams()
{
    const std::optional<std::string> listing = pactl({"list", "sink-inputs"});
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(getpid());
    int count = 0;
    for (const QString& block : QString::fromStdString(listing.value_or("")).split(QStringLiteral("Sink Input #")))
        count += block.contains(ours) ? 1 : 0;
    return count;
}

// The media.name and media.role of this process's streams of one kind
// ("source-outputs", "sink-inputs"), as "name/role", sorted.
QStringList ownStreams(const std::string& kind)
{
    const std::optional<std::string> listing = pactl({"list", kind});
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(getpid());
    const QRegularExpression name(QStringLiteral("media\\.name = \"([^\"]*)\""));
    const QRegularExpression role(QStringLiteral("media\\.role = \"([^\"]*)\""));
    QStringList streams;
    for (const QString& block :
         QString::fromStdString(listing.value_or("")).split(QRegularExpression("(Source Output|Sink Input) #")))
        if (block.contains(ours) && block.contains(QStringLiteral("application.icon_name = \"songguo-mic\"")) &&
            block.contains(QStringLiteral("application.id = \"songguo-mic\"")))
            streams.append(name.match(block).captured(1) + '/' + role.match(block).captured(1));
    streams.sort();
    return streams;
}

QString entryStartingWith(QMenu& menu, const QString& start)
{
    for (const QString& entry : test::menuEntries(menu))
        if (entry.startsWith(start))
            return entry;
    return {};
}

// The listen entry of a menu opened for the look, and closed again.
QString listenEntry(app::RecorderWindow& window)
{
    QMenu* menu = test::openInputMenu(window);
    if (!menu)
        return {};
    const QString entry = entryStartingWith(*menu, QStringLiteral("监听"));
    menu->close();
    return entry;
}

class InputsWindowPulseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE"))
            QSKIP("needs the test sound server (run through scripts/test-servers.sh)");
    }

    void theSoundOnAnotherInputIsNamedAndPickedFromTheMenu()
    {
        sg::test::SpareInput spare("sg_window_other");
        QVERIFY(spare.plugged());
        QTemporaryDir folder;
        const QString tone = folder.filePath(QStringLiteral("tone.wav"));
        QCOMPARE(QProcess::execute(QStringLiteral("sox"), {"-q", "-n", "-c", "2", "-r", "44100", "-b", "16", tone,
                                                           "synth", "20", "sine", "440", "gain", "-12"}),
                 0);
        QProcess player;
        player.start(QStringLiteral("paplay"), {"-d", QString::fromStdString(spare.sinkName()), tone});
        QVERIFY(player.waitForStarted());

        audio::PulseWaveIn pulse;
        test::WindowFixture fixture({.system = &pulse});
        const QString cause = QStringLiteral("原因：这个输入没有声音，“");
        QTRY_VERIFY2_WITH_TIMEOUT(app::levelReadoutText(*fixture.window).contains(cause),
                                  qPrintable(app::levelReadoutText(*fixture.window)), 10000);
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        const QStringList entries = test::menuEntries(*menu);
        QVERIFY2(entries.first().startsWith(QStringLiteral("改用“")), qPrintable(entries.join('|')));
        QVERIFY(test::pickEntry(*menu, QStringLiteral("改用“")));
        QCOMPARE(fixture.window->tester().selected.selectedId(), std::optional(spare.name()));
        QCOMPARE(sg::test::defaultSource(), std::string("mic")); // the window picks; the server keeps its default
        QTRY_VERIFY2_WITH_TIMEOUT(!app::levelReadoutText(*fixture.window).contains(cause),
                                  qPrintable(app::levelReadoutText(*fixture.window)), 10000);
        player.kill();
        player.waitForFinished();
    }

    void hearingYourselfIsRefusedOnTheLoopAndPlaysToAnotherOutput()
    {
        audio::PulseWaveIn pulse;
        test::WindowFixture fixture({.system = &pulse});
        // mic is a remap of nullsink.monitor, and nullsink the default output.
        QTRY_VERIFY_WITH_TIMEOUT(listenEntry(*fixture.window).contains(QStringLiteral("回授")), 5000);
        QVERIFY2(listenEntry(*fixture.window).endsWith(QStringLiteral(" (off)")),
                 qPrintable(listenEntry(*fixture.window)));
        QCOMPARE(ownPlaybackStreams(), 0);

        const std::optional<std::string> phones = pactl({"load-module", "module-null-sink", "sink_name=sg_win_phones"});
        QVERIFY(phones);
        QVERIFY(pactl({"set-default-sink", "sg_win_phones"}));
        QTRY_COMPARE_WITH_TIMEOUT(listenEntry(*fixture.window), QStringLiteral("监听（请戴耳机）"), 5000);
        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("监听（请戴耳机）")));
        QTRY_COMPARE_WITH_TIMEOUT(ownPlaybackStreams(), 1, 5000);
        // Every stream is named by its purpose for a mixer.
        QTRY_COMPARE_WITH_TIMEOUT(ownStreams("sink-inputs"), QStringList{QStringLiteral("监听/production")}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ownStreams("source-outputs").contains(QStringLiteral("监听/production")), 5000);
        QCOMPARE(ownStreams("source-outputs").count(QStringLiteral("监测输入/production")), 2);
        menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        QCOMPARE(entryStartingWith(*menu, QStringLiteral("监听")), QStringLiteral("监听（请戴耳机） [x]"));
        // While the menu is open, every input's peak stream, named by its input.
        QTRY_VERIFY_WITH_TIMEOUT(
            ownStreams("source-outputs").filter(QRegularExpression(QStringLiteral("^“.+”的电平/test$"))).size() >= 2,
            5000);
        QVERIFY(test::pickEntry(*menu, QStringLiteral("监听（请戴耳机）")));
        QTRY_COMPARE_WITH_TIMEOUT(ownPlaybackStreams(), 0, 5000);

        (void)pactl({"set-default-sink", "nullsink"});
        (void)pactl({"unload-module", QString::fromStdString(*phones).trimmed().toStdString()});
    }
};

} // namespace

SG_QTEST_MAIN(InputsWindowPulseTest)

} // namespace inputs_window_pulse_test

#include "InputsWindowPulseTest.moc"
