// The real program under the test servers: a 1 kHz tone plays into the null
// sink, 按钮1 is clicked twice three seconds apart, and the saved take is
// checked with Python's wave module; then 按钮4 plays it back into the sink.
#include "ToolProcess.h"

#include "ToneCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using e2e::run;
using e2e::runTool;
using e2e::stopProcess;

const QString kTitle = QStringLiteral("松果麦克风测试 录音机");

// Centres of the buttons in the window's client area: 分组框3 lies at
// (3, 153), the buttons are 64 x 32 inside it.
const QPoint kRecordButton(3 + 9 + 32, 153 + 15 + 16); // 按钮1
const QPoint kPlayButton(3 + 81 + 32, 153 + 15 + 16);  // 按钮4

// Reads a WAV file and prints channels, rate, sample width, duration in
// seconds, the left channel's frequency by zero crossings (the first and
// last 0.2 s left out) and its RMS.
const char* const kCheckTake = R"(
import sys, wave, array, math
w = wave.open(sys.argv[1], 'rb')
ch, rate, width, n = w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes()
a = array.array('h', w.readframes(n))
left = a[0::ch][int(rate * 0.2):max(int(rate * 0.2), n - int(rate * 0.2))]
cross = sum(1 for i in range(1, len(left)) if (left[i - 1] < 0) != (left[i] < 0))
freq = cross / 2 / (len(left) / rate) if left else 0
rms = math.sqrt(sum(x * x for x in left) / len(left)) if left else 0
print(ch, rate, width * 8, n / rate, freq, rms)
)";

} // namespace

class RecordingEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordSaveAndPlayBack();
    void cleanupTestCase();

private:
    bool click(const QPoint& point);

    QTemporaryDir home_;
    QProcess tone_;   // sox rendering the tone
    QProcess player_; // paplay playing it into the sink
    QProcess program_;
    QString window_;
};

void RecordingEndToEndTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE") || qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test audio server and display (run through scripts/test-servers.sh)");
    QVERIFY(home_.isValid());
    QVERIFY(QDir().mkpath(home_.filePath("tmp")));
}

bool RecordingEndToEndTest::click(const QPoint& point)
{
    return QProcess::execute("xdotool", {"mousemove", "--window", window_, QString::number(point.x()),
                                         QString::number(point.y())}) == 0 &&
           QProcess::execute("xdotool", {"click", "1"}) == 0;
}

void RecordingEndToEndTest::recordSaveAndPlayBack()
{
    // The tone, in the sink once the sink delivers in real time. The capture
    // stays for the whole test, so the sink keeps delivering in real time.
    sg::test::ToneCapture sink;
    QVERIFY2(sink.ok(), sink.error().c_str());
    QVERIFY(sink.waitUntilSteady(10s));
    tone_.setStandardOutputProcess(&player_);
    tone_.start("sox", {"-n", "-t", "wav", "-", "synth", "30", "sine", "1000", "gain", "-6"});
    player_.start("paplay", {});
    QVERIFY(tone_.waitForStarted() && player_.waitForStarted());
    QVERIFY(sink.waitForTone(1000.0, 10s));

    // The program in a home of its own, without a Desktop folder yet.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    environment.insert("XDG_DATA_HOME", home_.filePath("data"));
    environment.insert("TMPDIR", home_.filePath("tmp"));
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(QStringLiteral(SONGGUO_MIC_PATH), {});
    QVERIFY(program_.waitForStarted());
    for (int i = 0; i < 200 && window_.isEmpty(); ++i) {
        window_ = run("xdotool", {"search", "--onlyvisible", "--name", "^" + kTitle + "$"}).section('\n', 0, 0);
        if (window_.isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!window_.isEmpty(), "the window did not appear");
    QTest::qWait(2000); // framed, sized and monitoring

    const QString take = home_.filePath("Desktop/Record/1.wav");
    QElapsedTimer between;
    QVERIFY(click(kRecordButton));
    between.start();
    QTest::qWait(3000);
    QVERIFY(click(kRecordButton));
    const double elapsed = between.elapsed() / 1000.0;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(take), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home_.filePath("tmp/Record.ini")), 5000);

    const QStringList facts = run("python3", {"-c", kCheckTake, take}).split(' ');
    QCOMPARE(facts.size(), 6);
    QCOMPARE(facts[0], QStringLiteral("2"));
    QCOMPARE(facts[1], QStringLiteral("44100"));
    QCOMPARE(facts[2], QStringLiteral("16"));
    const double seconds = facts[3].toDouble();
    qInfo("take %.3f s, clicks %.3f s apart, %.1f Hz, RMS %.0f", seconds, elapsed, facts[4].toDouble(),
          facts[5].toDouble());
    // Three seconds between the clicks, give or take what the clicks
    // themselves take.
    QVERIFY2(qAbs(seconds - elapsed) <= 0.2, qPrintable(QString::number(seconds)));
    QVERIFY2(seconds >= 2.8, qPrintable(QString::number(seconds)));
    QVERIFY2(qAbs(facts[4].toDouble() - 1000.0) <= 10.0, qPrintable(facts[4]));
    QVERIFY(facts[5].toDouble() > 1000.0); // the tone, not silence

    // Playback: the sink is silent once the tone has stopped, then carries
    // the take after 按钮4.
    stopProcess(player_);
    stopProcess(tone_);
    QTest::qWait(1000);
    const auto beforeClick = sg::test::ToneCapture::Clock::now();
    QCOMPARE(sg::test::ToneCapture::toneBlocks(sink.samples(beforeClick - 500ms, beforeClick), 1000.0), 0);
    QVERIFY(click(kPlayButton));
    QTest::qWait(2000);
    const int heard = sg::test::ToneCapture::toneBlocks(sink.samples(beforeClick), 1000.0);
    QVERIFY2(heard >= 10, qPrintable(QString::number(heard)));
}

void RecordingEndToEndTest::cleanupTestCase()
{
    stopProcess(program_);
    stopProcess(player_);
    stopProcess(tone_);
}

QTEST_GUILESS_MAIN(RecordingEndToEndTest)
#include "RecordingEndToEndTest.moc"
