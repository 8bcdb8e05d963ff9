// The real program on a simulated input under the test display: two windows
// of one home stopping their takes within a few milliseconds write two
// files; SIGTERM during a take saves it; a window killed with SIGKILL has its
// take recovered as a numbered file when the program starts again.
#include "ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <signal.h>

namespace {

using e2e::run;

// Ends a window this test started (it runs as a QProcess so the test can
// signal it): SIGTERM, then SIGKILL if it does not go.
void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

const QString kTitle = QStringLiteral("松果麦克风测试 录音机");
// 按钮1's centre in the client area (分组框3 at (3, 153), buttons 64 x 32).
const int kRecordX = 3 + 9 + 32;
const int kRecordY = 153 + 15 + 16;

// Frames of the WAV at `path` as Python's wave module reads them, -1 when it cannot.
long long waveFrames(const QString& path)
{
    const QString out = run("python3", {"-c", "import sys, wave; print(wave.open(sys.argv[1]).getnframes())", path});
    return out.isEmpty() ? -1 : out.toLongLong();
}

} // namespace

class TakeSafetyEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void twoWindowsStoppingTogetherWriteTwoFiles();
    void sigtermDuringATakeSavesIt();
    void killedWindowsTakeIsRecoveredAtTheNextStart();
    void cleanup();

private:
    // Starts the program in the test's home; answers its window.
    QString startWindow(QProcess& program);
    // Starts the program and clicks 按钮1 in its window.
    bool startTake(QProcess& program);
    QString recordFile(int number) const
    {
        return home_->filePath(QStringLiteral("Desktop/Record/%1.wav").arg(number));
    }

    std::unique_ptr<QTemporaryDir> home_;
    QStringList windows_; // every window the test has found
    QProcess first_;
    QProcess second_;
};

void TakeSafetyEndToEndTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test display (run through scripts/test-servers.sh)");
}

void TakeSafetyEndToEndTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    QVERIFY(QDir().mkpath(home_->filePath("tmp")));
    windows_.clear();
}

QString TakeSafetyEndToEndTest::startWindow(QProcess& program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home_->path());
    environment.insert("XDG_CONFIG_HOME", home_->filePath("config"));
    environment.insert("XDG_DATA_HOME", home_->filePath("data"));
    environment.insert("XDG_STATE_HOME", home_->filePath("state"));
    environment.insert("TMPDIR", home_->filePath("tmp"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(SONGGUO_MIC_PATH), {"--input", "sine:440"});
    if (!program.waitForStarted())
        return {};
    // The new window is the one with the title that was not there before
    // (the windows do not all carry their process id).
    QString window;
    for (int i = 0; i < 200 && window.isEmpty(); ++i) {
        const QStringList found =
            run("xdotool", {"search", "--onlyvisible", "--name", "^" + kTitle + "$"}).split('\n', Qt::SkipEmptyParts);
        for (const QString& id : found) {
            if (!windows_.contains(id))
                window = id;
        }
        if (window.isEmpty())
            QTest::qWait(50);
    }
    windows_ << window;
    QTest::qWait(1000); // framed and sized
    return window;
}

bool TakeSafetyEndToEndTest::startTake(QProcess& program)
{
    const QString window = startWindow(program);
    return !window.isEmpty() && e2e::runTool("xdotool", {"mousemove", "--window", window, QString::number(kRecordX),
                                                         QString::number(kRecordY), "click", "1"});
}

// Two windows of one home save into the same Record folder at the same
// moment: every take gets a file of its own.
void TakeSafetyEndToEndTest::twoWindowsStoppingTogetherWriteTwoFiles()
{
    const QString a = startWindow(first_);
    const QString b = startWindow(second_);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY(e2e::runTool("xdotool", {"windowmove", "--sync", a, "0", "0"}));
    QVERIFY(e2e::runTool("xdotool", {"windowmove", "--sync", b, "600", "0"}));
    // Press, 15 ms, release: xdotool's click waits ~100 ms after each one,
    // and a release right after its press loses the second window's click.
    QStringList clickBoth;
    for (const QString& window : {a, b}) {
        const QStringList steps{"mousemove",
                                "--window",
                                window,
                                QString::number(kRecordX),
                                QString::number(kRecordY),
                                "mousedown",
                                "1",
                                "sleep",
                                "0.015",
                                "mouseup",
                                "1"};
        clickBoth << steps;
    }
    // Two rounds stop by clicks (tens of milliseconds apart: the first save
    // may be done before the second looks for a number); the last round
    // stops both by SIGTERM, which runs the same stop path, microseconds
    // apart: both pick the same number and one must take the next.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        QVERIFY(e2e::runTool("xdotool", clickBoth)); // start both
        QTest::qWait(1500);
        if (round == kRounds - 1) {
            ::kill(static_cast<pid_t>(first_.processId()), SIGTERM);
            ::kill(static_cast<pid_t>(second_.processId()), SIGTERM);
            QVERIFY(first_.waitForFinished(10000) && second_.waitForFinished(10000));
            break;
        }
        QElapsedTimer clicks;
        clicks.start();
        QVERIFY(e2e::runTool("xdotool", clickBoth)); // stop both
        qInfo("round %d: both stop clicks sent within %lld ms", round + 1, static_cast<long long>(clicks.elapsed()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile(2 * round + 2)), 10000);
    }
    QCOMPARE(QDir(home_->filePath("Desktop/Record")).entryList(QDir::Files).size(), 2 * kRounds);
    for (int n = 1; n <= 2 * kRounds; ++n) {
        const long long frames = waveFrames(recordFile(n));
        qInfo("%d.wav: %.3f s", n, frames / 44100.0);
        QVERIFY2(frames >= 44100, qPrintable(recordFile(n)));
    }
}

void TakeSafetyEndToEndTest::sigtermDuringATakeSavesIt()
{
    QVERIFY(startTake(first_));
    QTest::qWait(2000);
    ::kill(static_cast<pid_t>(first_.processId()), SIGTERM);
    QVERIFY(first_.waitForFinished(10000));
    QCOMPARE(first_.exitCode(), 0);
    const long long frames = waveFrames(recordFile(1));
    qInfo("saved %.3f s", frames / 44100.0);
    QVERIFY2(frames >= 44100 * 17 / 10, qPrintable(QString::number(frames)));
    QVERIFY(QFile::exists(home_->filePath("tmp/Record.ini")));
}

void TakeSafetyEndToEndTest::killedWindowsTakeIsRecoveredAtTheNextStart()
{
    QVERIFY(startTake(first_));
    QTest::qWait(3000);
    first_.kill();
    QVERIFY(first_.waitForFinished(5000));
    QVERIFY(!QFile::exists(recordFile(1)));

    first_.setProgram({}); // a new run of the program in the same home
    QVERIFY(!startWindow(first_).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile(1)), 10000);
    const long long frames = waveFrames(recordFile(1));
    qInfo("recovered %.3f s of a take killed after about 3 s", frames / 44100.0);
    QVERIFY2(frames >= 44100 * 18 / 10, qPrintable(QString::number(frames))); // all but the last second
    QVERIFY(QDir(home_->filePath("state/songguo-mic/spool")).entryList(QDir::Files).isEmpty());
}

void TakeSafetyEndToEndTest::cleanup()
{
    // The processes end through SIGTERM; a message box still open keeps
    // them, so they are killed after a while.
    stopProcess(first_);
    stopProcess(second_);
}

QTEST_GUILESS_MAIN(TakeSafetyEndToEndTest)
#include "TakeSafetyEndToEndTest.moc"
