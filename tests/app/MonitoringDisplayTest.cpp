// The real program on the test servers: it monitors the default input (the
// null sink's monitor) from the start, so a tone played into the sink shows
// as green bars on its canvas without anyone clicking.
#include "QtTestGroup.h"
#include "ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QTest>

namespace monitoring_display_test {

namespace {

using e2e::run;
using e2e::runTool;

const QString kTitle = QStringLiteral("松果麦克风测试 录音机");
const QRect kCanvas(0, 0, 490, 152); // 画板1 in the client area
constexpr int kCentreRow = 76;

struct GreenCount {
    int pixels = 0;
    int columns = 0;
};

// Pure green pixels of the canvas off its centre row, and the columns they lie in.
GreenCount greenOffCentre(const QImage& shot)
{
    GreenCount count;
    QSet<int> columns;
    for (int y = kCanvas.top(); y <= kCanvas.bottom() && y < shot.height(); ++y) {
        if (y == kCentreRow)
            continue;
        for (int x = kCanvas.left(); x <= kCanvas.right() && x < shot.width(); ++x) {
            if (shot.pixel(x, y) == qRgb(0, 255, 0)) {
                ++count.pixels;
                columns.insert(x);
            }
        }
    }
    count.columns = int(columns.size());
    return count;
}

} // namespace

class MonitoringDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toneShowsGreenBars();
    void cleanupTestCase();

private:
    sg::test::TestHome home_;
    std::optional<sg::test::ChildProcess> tone_;
    std::optional<sg::test::ChildProcess> program_;
};

void MonitoringDisplayTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE") || qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test sound server and display (run through scripts/test-servers.sh)");
}

void MonitoringDisplayTest::toneShowsGreenBars()
{
    const QString toneFile = QString::fromStdString((home_ / "tone.wav").string());
    QVERIFY(runTool(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", toneFile, "synth", "20", "sine",
                                            "440", "gain", "-3"}));

    QElapsedTimer sinceStart;
    sinceStart.start();
    program_ = e2e::startProgram(home_);
    QVERIFY(program_);
    const QString window = e2e::waitForWindow(kTitle);
    QVERIFY2(!window.isEmpty(), "the window did not appear");
    const qint64 shownAfter = sinceStart.elapsed();

    const QString shotPath = QString::fromStdString((home_ / "window.png").string());
    const auto screenshot = [&] { return e2e::windowShot(window, shotPath); };

    // Silence first: the monitoring draws the centre line and no bar.
    QImage shot;
    while (sinceStart.elapsed() < 10000) {
        shot = screenshot();
        if (e2e::showsCentreLine(shot))
            break;
        QTest::qWait(50);
    }
    QCOMPARE(shot.pixel(245, kCentreRow), qRgb(0, 255, 0));
    QCOMPARE(greenOffCentre(shot).pixels, 0);

    // Then the tone; screenshots until the canvas shows its bars.
    QElapsedTimer sinceTone;
    sinceTone.start();
    tone_ = e2e::startTool(QStringLiteral("paplay"), {toneFile});
    QVERIFY(tone_);
    GreenCount green;
    while (sinceTone.elapsed() < 10000) {
        shot = screenshot();
        green = greenOffCentre(shot);
        if (green.columns >= 50)
            break;
        QTest::qWait(50);
    }
    qInfo("window shown %lld ms after start; green bars %lld ms after the tone began: %d green pixels in %d columns",
          shownAfter, sinceTone.elapsed(), green.pixels, green.columns);
    QVERIFY(QDir().mkpath(QStringLiteral(SONGGUO_ARTIFACT_DIR)));
    if (!shot.isNull())
        shot.save(QStringLiteral(SONGGUO_ARTIFACT_DIR "/songguo-mic-monitoring.png"));
    // A 440 Hz tone at -3 dB dips below the bar threshold in about half of
    // the 489 columns that can hold a bar.
    QVERIFY2(green.columns >= 50, qPrintable(QStringLiteral("%1 columns").arg(green.columns)));
    QCOMPARE(shot.pixel(0, 10), qRgb(0, 0, 0)); // column 0 never gets a bar
}

void MonitoringDisplayTest::cleanupTestCase()
{
    program_.reset(); // SIGTERM by pid, waited for
    tone_.reset();
}

SG_QTEST_GUILESS_MAIN(MonitoringDisplayTest)

} // namespace monitoring_display_test

#include "MonitoringDisplayTest.moc"
