// The real program under the test servers: a 1 kHz tone plays into the null
// sink, 按钮1 is clicked twice three seconds apart, and the saved take is
// checked with Python's wave module; then 按钮4 plays it back into the sink.
#include "QtTestGroup.h"
#include "ToolProcess.h"

#include "ToneCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <chrono>

namespace recording_end_to_end_test {

using namespace std::chrono_literals;

namespace {

using e2e::run;
using e2e::runTool;

// Reads a WAV file and prints channels, rate, sample width, duration in
// seconds, the left channel's frequency by zero crossings (the first and
// last 0.2 s left out) and its RMS.
const char* const kCheckTake = R"(
import sys, wave, array, math
w = wave.open(sys.argv[1], 'rb')
ch, rate, width, n = w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes()
a = array.array('h', w.readframes(n))
left = a[0::ch][int(rate * 0.2):max(int(rate * 0.2), n - int(rate * 0.2))]
def crossings(part):
    return sum(1 for i in range(1, len(part)) if (part[i - 1] < 0) != (part[i] < 0))
# The median of tenths of a second: one glitch of the server's own under
# load (a sink that ran late) moves one tenth, not the tone; a wrong rate
# moves them all.
tenth = rate // 10
tenths = sorted(crossings(left[i:i + tenth]) * 5 for i in range(0, len(left) - tenth + 1, tenth))
freq = tenths[len(tenths) // 2] if tenths else 0
rms = math.sqrt(sum(x * x for x in left) / len(left)) if left else 0
print(ch, rate, width * 8, n / rate, freq, rms)
)";

} // namespace

class RecordingEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordSaveAndPlayBack();
    void cleanup();
    void cleanupTestCase();

private:
    QString path(const char* name) const { return QString::fromStdString((home_ / name).string()); }

    sg::test::TestHome home_;
    std::optional<sg::test::ChildProcess> player_; // paplay playing the tone into the sink
    std::optional<sg::test::ChildProcess> program_;
    QString window_;
};

void RecordingEndToEndTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE") || qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test audio server and display (run through scripts/test-servers.sh)");
}

void RecordingEndToEndTest::recordSaveAndPlayBack()
{
    // The tone, in the sink once the sink delivers in real time. The capture
    // stays for the whole test, so the sink keeps delivering in real time.
    sg::test::ToneCapture sink;
    QVERIFY2(sink.ok(), sink.error().c_str());
    QVERIFY(sink.waitUntilSteady(10s));
    const QString tone = path("tone.wav");
    QVERIFY(runTool("sox",
                    {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "30", "sine", "1000", "gain", "-6"}));
    player_ = e2e::startTool("paplay", {tone});
    QVERIFY(player_);
    QVERIFY(sink.waitForTone(1000.0, 10s));

    // The program in a home of its own, without a Desktop folder yet.
    program_ = e2e::startProgram(home_);
    QVERIFY(program_);
    window_ = e2e::waitForWindow(e2e::kWindowTitle);
    QVERIFY2(!window_.isEmpty(), "the window did not appear");
    const QString shotPath = path("window.png");
    QTRY_VERIFY_WITH_TIMEOUT(e2e::showsCentreLine(e2e::windowShot(window_, shotPath)), 10000);

    // The take is judged by what the test saw: it began between the first
    // click and the moment its folder appeared, and ended between the second
    // click and the moment its file appeared. A busy machine widens that
    // window; it never moves a take that is whole out of it.
    const QString folder = path("Desktop/Record");
    const QString take = path("Desktop/Record/1.wav");
    QVERIFY(!QFile::exists(folder));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(e2e::clickRecordButton(window_));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder), 10000);
    const qint64 begunBy = clock.elapsed();
    QTest::qWait(3000); // the length of the take
    const qint64 secondClick = clock.elapsed();
    QVERIFY(e2e::clickRecordButton(window_));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(take), 10000);
    const double shortest = (secondClick - begunBy) / 1000.0;
    const double longest = clock.elapsed() / 1000.0;
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("tmp/Record.ini")), 5000);

    const QStringList facts = run("python3", {"-c", kCheckTake, take}).split(' ');
    QCOMPARE(facts.size(), 6);
    QCOMPARE(facts[0], QStringLiteral("2"));
    QCOMPARE(facts[1], QStringLiteral("44100"));
    QCOMPARE(facts[2], QStringLiteral("16"));
    const double seconds = facts[3].toDouble();
    qInfo("take %.3f s, by the clicks and files between %.3f and %.3f s, %.1f Hz, RMS %.0f", seconds, shortest, longest,
          facts[4].toDouble(), facts[5].toDouble());
    // The sound server starts and stops a capture on whole fragments: a
    // little either way, where a lost or doubled buffer of the take is more.
    QVERIFY2(seconds >= shortest - 0.15 && seconds <= longest + 0.15, qPrintable(QString::number(seconds)));
    QVERIFY2(qAbs(facts[4].toDouble() - 1000.0) <= 10.0, qPrintable(facts[4]));
    QVERIFY(facts[5].toDouble() > 1000.0); // the tone, not silence

    // Playback: the sink is silent once the tone has stopped, then carries
    // the take after 按钮4.
    player_.reset(); // SIGTERM by pid, waited for
    const auto toneInLast500ms = [&] {
        const auto now = sg::test::ToneCapture::Clock::now();
        return sg::test::ToneCapture::toneBlocks(sink.samples(now - 500ms, now), 1000.0);
    };
    QTRY_COMPARE_WITH_TIMEOUT(toneInLast500ms(), 0, 5000);
    // A box after the stop would say the take is incomplete (and hold the click).
    QCOMPARE(e2e::titledWindows().size(), 1);
    const auto beforeClick = sg::test::ToneCapture::Clock::now();
    QVERIFY(e2e::clickAt(window_, e2e::kPlayButtonCentre));
    const auto heard = [&] { return sg::test::ToneCapture::toneBlocks(sink.samples(beforeClick), 1000.0); };
    QTRY_VERIFY2_WITH_TIMEOUT(heard() >= 10, qPrintable(QString::number(heard())), 5000);
}

void RecordingEndToEndTest::cleanup()
{
    e2e::showOutputOnFailure(program_);
}

void RecordingEndToEndTest::cleanupTestCase()
{
    program_.reset(); // SIGTERM by pid, waited for
    player_.reset();
}

SG_QTEST_GUILESS_MAIN(RecordingEndToEndTest)

} // namespace recording_end_to_end_test

#include "RecordingEndToEndTest.moc"
