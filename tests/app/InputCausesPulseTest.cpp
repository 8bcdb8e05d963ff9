// The causes of a silent input in the window, against the test sound server
// (PulseAudio or PipeWire): each made with pactl is named in the tooltip of
// 画板1, its mend is offered in the menu and, picked, changes the server's
// state as pactl reads it back, and the tooltip drops the cause.
#include "ChildProcess.h"
#include "InputTestKit.h"
#include "QtTestGroup.h"
#include "ServerControl.h"
#include "TempDir.h"
#include "app/Handlers.h"
#include "platform/audio/PulseWaveIn.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace input_causes_pulse_test {

using namespace sg;
using sg::test::pactl;

namespace {

void restoreInput()
{
    (void)pactl({"set-source-mute", "mic", "0"});
    (void)pactl({"set-source-volume", "mic", "100%"});
    (void)pactl({"set-default-source", "mic"});
}

// The capture streams of this process, by index; not its level meters' peak
// streams, which open while the input is silent.
std::vector<std::string> ownStreams()
{
    std::vector<std::string> streams;
    const std::optional<std::string> listing = pactl({"list", "source-outputs"});
    if (!listing)
        return streams;
    const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(getpid());
    for (const QString& block : QString::fromStdString(*listing).split(QStringLiteral("Source Output #"))) {
        if (block.contains(ours) && !block.contains(QStringLiteral("songguo-mic.peak = ")))
            streams.push_back(block.section('\n', 0, 0).trimmed().toStdString());
    }
    return streams;
}

// Whether pactl's answer to `query` holds `text`, for every stream of this
// process when `query` names "STREAM".
bool readsBack(const QStringList& query, const QString& text)
{
    std::vector<std::vector<std::string>> queries;
    if (query.first() == QStringLiteral("STREAMS")) {
        const std::optional<std::string> listing = pactl({"list", "source-outputs"});
        // Every stream of this process unmuted: no "Mute: yes" in their blocks.
        if (!listing)
            return false;
        const QString ours = QStringLiteral("application.process.id = \"%1\"").arg(getpid());
        bool muted = false;
        for (const QString& block : QString::fromStdString(*listing).split(QStringLiteral("Source Output #")))
            if (block.contains(ours) && block.contains(QStringLiteral("Mute: yes")))
                muted = true;
        return !muted;
    }
    std::vector<std::string> args;
    for (const QString& word : query)
        args.push_back(word.toStdString());
    const std::optional<std::string> answer = pactl(args);
    return answer && QString::fromStdString(*answer).contains(text);
}

class InputCausesPulseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE"))
            QSKIP("needs the test sound server (run through scripts/test-servers.sh)");
    }

    void namedInTheTooltipAndMendedFromTheMenu_data()
    {
        QTest::addColumn<QStringList>("make");  // pactl arguments; "STREAMS" mutes this process's streams
        QTest::addColumn<QString>("cause");     // the tooltip's line
        QTest::addColumn<QString>("entry");     // the menu's mend
        QTest::addColumn<QStringList>("query"); // pactl arguments reading the state back
        QTest::addColumn<QString>("mended");    // in the answer once mended

        QTest::newRow("source-muted") << QStringList{"set-source-mute", "mic", "1"}
                                      << QStringLiteral("原因：输入在声音服务器中已静音") << QStringLiteral("取消静音")
                                      << QStringList{"get-source-mute", "mic"} << QStringLiteral("Mute: no");
        QTest::newRow("source-volume-low")
            << QStringList{"set-source-volume", "mic", "5%"} << QStringLiteral("原因：输入音量只有 5%")
            << QStringLiteral("音量调到 100%") << QStringList{"get-source-volume", "mic"} << QStringLiteral("100%");
        QTest::newRow("monitor-source") << QStringList{"set-default-source", "nullsink.monitor"}
                                        << QStringLiteral("原因：正在使用输出的监视源") << QStringLiteral("改用")
                                        << QStringList{"get-default-source"} << QStringLiteral("mic");
        QTest::newRow("stream-muted") << QStringList{"STREAMS"}
                                      << QStringLiteral("原因：本程序的录音流在声音服务器中被静音")
                                      << QStringLiteral("取消本程序的静音") << QStringList{"STREAMS"} << QString();
    }

    void namedInTheTooltipAndMendedFromTheMenu()
    {
        QFETCH(QStringList, make);
        QFETCH(QString, cause);
        QFETCH(QString, entry);
        QFETCH(QStringList, query);
        QFETCH(QString, mended);
        restoreInput();
        audio::PulseWaveIn pulse;
        test::WindowFixture fixture({.system = &pulse});
        QTRY_COMPARE_WITH_TIMEOUT(ownStreams().size(), std::size_t{2}, 5000);

        QElapsedTimer sinceMade;
        sinceMade.start();
        if (make.first() == QStringLiteral("STREAMS")) {
            for (const std::string& stream : ownStreams())
                QVERIFY(pactl({"set-source-output-mute", stream, "1"}));
        } else {
            std::vector<std::string> args;
            for (const QString& word : make)
                args.push_back(word.toStdString());
            QVERIFY(pactl(args));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(app::levelReadoutText(*fixture.window).contains(cause),
                                  qPrintable(app::levelReadoutText(*fixture.window)), 5000);
        qInfo("%s named in the tooltip %lld ms after pactl made it", QTest::currentDataTag(),
              static_cast<long long>(sinceMade.elapsed()));

        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        const QStringList entries = test::menuEntries(*menu);
        QVERIFY2(entries.size() > 1 && entries.first().startsWith(entry), qPrintable(entries.join('|')));
        QElapsedTimer sinceMend;
        sinceMend.start();
        QVERIFY(test::pickEntry(*menu, entry));
        QTRY_VERIFY_WITH_TIMEOUT(readsBack(query, mended), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(!app::levelReadoutText(*fixture.window).contains(cause),
                                  qPrintable(app::levelReadoutText(*fixture.window)), 5000);
        qInfo("%s gone from the tooltip %lld ms after the menu's mend", QTest::currentDataTag(),
              static_cast<long long>(sinceMend.elapsed()));
        restoreInput();
    }

    // A tone through an input turned down to 20 % peaks near -48 dBFS: the
    // tooltip says the level is low, and the menu's mend raises the volume
    // so that the peaks come near -12 dBFS (about 80 %).
    void lowLevelNamedAndMendedFromTheMenu()
    {
        restoreInput();
        QVERIFY(pactl({"set-source-volume", "mic", "20%"}));
        const test::TempDir dir;
        const std::string file = dir.file("tone.wav");
        QCOMPARE(test::runProgram({"sox", "-q", "-n", "-c", "2", "-r", "44100", "-b", "16", file, "synth", "30", "sine",
                                   "1000", "gain", "-6"})
                     .exitCode,
                 0);
        auto tone = test::ChildProcess::start({"paplay", file});
        QVERIFY(tone);
        audio::PulseWaveIn pulse;
        test::WindowFixture fixture({.system = &pulse});
        QTRY_VERIFY2_WITH_TIMEOUT(app::levelReadoutText(*fixture.window).contains(QStringLiteral("原因：电平太轻")),
                                  qPrintable(app::levelReadoutText(*fixture.window)), 10000);
        const QString text = app::levelReadoutText(*fixture.window);
        for (const QString& line : {QStringLiteral("\n响度："), QStringLiteral("\n真峰值："),
                                    QStringLiteral("\n底噪："), QStringLiteral("\n电平：太轻")})
            QVERIFY2(text.contains(line), qPrintable(text));

        QMenu* menu = test::openInputMenu(*fixture.window);
        QVERIFY(menu);
        const QStringList entries = test::menuEntries(*menu);
        // The window hears the input in mono: PipeWire's downmix of the
        // stereo tone is 3 dB louder than PulseAudio's, hence 71 % there.
        const QRegularExpressionMatch target =
            QRegularExpression(QStringLiteral("^音量调到 (\\d+)%$")).match(entries.value(0));
        QVERIFY2(target.hasMatch() && target.captured(1).toInt() >= 68 && target.captured(1).toInt() <= 82,
                 qPrintable(entries.join('|')));
        QVERIFY(test::pickEntry(*menu, entries.first()));
        QTRY_VERIFY_WITH_TIMEOUT(readsBack({"get-source-volume", "mic"}, entries.first().mid(5)), 5000);
        restoreInput();
    }

    void cleanupTestCase() { restoreInput(); }
};

} // namespace

SG_QTEST_MAIN(InputCausesPulseTest)

} // namespace input_causes_pulse_test

#include "InputCausesPulseTest.moc"
