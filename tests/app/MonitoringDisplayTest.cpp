// The real program on the test servers: it monitors the default input (the
// null sink's monitor) from the start, so a tone played into the sink shows
// as green bars on its canvas without anyone clicking.
#include "ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

using e2e::run;
using e2e::runTool;
using e2e::stopProcess;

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
    QTemporaryDir home_;
    QProcess tone_;
    QProcess program_;
};

void MonitoringDisplayTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE") || qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test sound server and display (run through scripts/test-servers.sh)");
    QVERIFY(home_.isValid());
    QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("tmp")));
}

void MonitoringDisplayTest::toneShowsGreenBars()
{
    const QString toneFile = home_.filePath(QStringLiteral("tone.wav"));
    QVERIFY(runTool(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", "-b", "16", toneFile, "synth", "20", "sine",
                                            "440", "gain", "-3"}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("TMPDIR"), home_.filePath(QStringLiteral("tmp")));
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer sinceStart;
    sinceStart.start();
    program_.start(QStringLiteral(SONGGUO_MIC_PATH), {});
    QVERIFY(program_.waitForStarted());

    QString window;
    while (window.isEmpty() && sinceStart.elapsed() < 10000) {
        runTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + kTitle + "$"}, &window);
        window = window.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (window.isEmpty())
            QTest::qWait(50);
    }
    QVERIFY2(!window.isEmpty(), "the window did not appear");
    const qint64 shownAfter = sinceStart.elapsed();

    const QString shotPath = home_.filePath(QStringLiteral("window.png"));
    const auto screenshot = [&]() -> QImage {
        if (!runTool(QStringLiteral("import"), {"-window", window, shotPath}))
            return {};
        return QImage(shotPath).convertToFormat(QImage::Format_RGB32);
    };

    // Silence first: the monitoring draws the centre line and no bar.
    QImage shot;
    while (sinceStart.elapsed() < 10000) {
        shot = screenshot();
        if (!shot.isNull() && shot.pixel(245, kCentreRow) == qRgb(0, 255, 0))
            break;
        QTest::qWait(50);
    }
    QCOMPARE(shot.pixel(245, kCentreRow), qRgb(0, 255, 0));
    QCOMPARE(greenOffCentre(shot).pixels, 0);

    // Then the tone; screenshots until the canvas shows its bars.
    tone_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer sinceTone;
    sinceTone.start();
    tone_.start(QStringLiteral("paplay"), {toneFile});
    QVERIFY(tone_.waitForStarted());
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
    stopProcess(program_);
    stopProcess(tone_);
}

QTEST_GUILESS_MAIN(MonitoringDisplayTest)
#include "MonitoringDisplayTest.moc"
