// The real program on a simulated input under the test display: two windows
// of one home stopping their takes within a few milliseconds write two
// files; SIGTERM during a take saves it, and a take rescued to the home
// folder is not rescued again by a SIGTERM while its box is open; a window
// closed during a take leaves no box behind; a window killed with SIGKILL has
// its take recovered as a numbered file when the program starts again.
#include "QtTestGroup.h"
#include "ToolProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace take_safety_end_to_end_test {

using namespace std::chrono_literals;

namespace {

using e2e::run;
using e2e::waveFrames;
using sg::test::ChildProcess;

const QString& kTitle = e2e::kWindowTitle;
const int kRecordX = e2e::kRecordButtonCentre.x();
const int kRecordY = e2e::kRecordButtonCentre.y();

} // namespace

class TakeSafetyEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void twoWindowsStoppingTogetherWriteTwoFiles();
    void sigtermDuringATakeSavesIt();
    void sigtermWithTheUnsavedTakesBoxOpenRescuesItOnce();
    void closingDuringATakeLeavesNoBoxBehind();
    void killedWindowsTakeIsRecoveredAtTheNextStart();
    void cleanup();

private:
    // Starts the program on the simulated input in the test's home; answers
    // its window, empty text when it did not start or show one.
    QString startWindow(std::optional<ChildProcess>& program);
    // The same once the window is drawn at its size, ready for a click.
    QString startDrawnWindow(std::optional<ChildProcess>& program)
    {
        const QString window = startWindow(program);
        return !window.isEmpty() && e2e::waitUntilDrawn(window, homeFile("window.png")) ? window : QString();
    }
    // Starts the program and clicks 按钮1 in its window.
    bool startTake(std::optional<ChildProcess>& program);
    QString homeFile(const QString& name) const
    {
        return QString::fromStdString(home_->path().string()) + QLatin1Char('/') + name;
    }
    QString recordFile(int number) const { return homeFile(QStringLiteral("Desktop/Record/%1.wav").arg(number)); }
    // The frames in each spool file of the home's running takes (stereo,
    // 16 bits, after the 44-byte header), as far as their windows wrote them.
    QList<long long> spooledFrames() const;
    // True once `takes` spools hold at least `frames` frames each.
    bool spoolsHold(int takes, long long frames) const
    {
        const QList<long long> spooled = spooledFrames();
        return spooled.size() == takes &&
               std::all_of(spooled.begin(), spooled.end(), [&](long long n) { return n >= frames; });
    }

    std::optional<sg::test::TestHome> home_; // a fresh one for every test
    QStringList windows_;                    // every window the test has found
    // Ended by their pid (SIGTERM, then SIGKILL) when reset.
    std::optional<ChildProcess> first_;
    std::optional<ChildProcess> second_;
};

void TakeSafetyEndToEndTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test display (run through scripts/test-servers.sh)");
}

void TakeSafetyEndToEndTest::init()
{
    home_.emplace();
    windows_.clear();
}

QList<long long> TakeSafetyEndToEndTest::spooledFrames() const
{
    QList<long long> frames;
    const QDir spool(homeFile(".local/state/songguo-mic/spool"));
    for (const QFileInfo& file : spool.entryInfoList(QDir::Files))
        frames << std::max<long long>(file.size() - 44, 0) / 4;
    return frames;
}

QString TakeSafetyEndToEndTest::startWindow(std::optional<ChildProcess>& program)
{
    program = e2e::startProgram(*home_, {"--input", "sine:440"});
    if (!program)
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
    return window;
}

bool TakeSafetyEndToEndTest::startTake(std::optional<ChildProcess>& program)
{
    const QString window = startDrawnWindow(program);
    return !window.isEmpty() && e2e::clickRecordButton(window);
}

// Two windows of one home save into the same Record folder at the same
// moment: every take gets a file of its own.
void TakeSafetyEndToEndTest::twoWindowsStoppingTogetherWriteTwoFiles()
{
    const QString a = startDrawnWindow(first_);
    const QString b = startDrawnWindow(second_);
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
        QVERIFY(e2e::runTool("xdotool", clickBoth));           // start both
        QTRY_VERIFY_WITH_TIMEOUT(spoolsHold(2, 44100), 15000); // a second of sound in each
        if (round == kRounds - 1) {
            first_->signal(SIGTERM);
            second_->signal(SIGTERM);
            QVERIFY(first_->waitFor(10s) && second_->waitFor(10s));
            break;
        }
        QElapsedTimer clicks;
        clicks.start();
        QVERIFY(e2e::runTool("xdotool", clickBoth)); // stop both
        qInfo("round %d: both stop clicks sent within %lld ms", round + 1, static_cast<long long>(clicks.elapsed()));
        // On failure: the files there are, and the boxes the windows opened.
        const auto seen = [&] {
            return QStringLiteral("Record holds %1; %2 windows titled like the window")
                .arg(QDir(homeFile("Desktop/Record")).entryList(QDir::Files).join(u' '))
                .arg(e2e::titledWindows().size());
        };
        // Both files: the next round's start click must not reach a window
        // that is still saving this round's take.
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(recordFile(2 * round + 1)) && QFile::exists(recordFile(2 * round + 2)),
                                  qPrintable(seen()), 10000);
    }
    QCOMPARE(QDir(homeFile("Desktop/Record")).entryList(QDir::Files).size(), 2 * kRounds);
    for (int n = 1; n <= 2 * kRounds; ++n) {
        const long long frames = waveFrames(recordFile(n));
        qInfo("%d.wav: %.3f s", n, frames / 44100.0);
        QVERIFY2(frames >= 44100, qPrintable(recordFile(n)));
    }
}

// The take is judged by its spool: every frame the spool held when the
// signal went is in the saved file.
void TakeSafetyEndToEndTest::sigtermDuringATakeSavesIt()
{
    QVERIFY(startTake(first_));
    QTRY_VERIFY_WITH_TIMEOUT(spoolsHold(1, 2 * 44100), 15000);
    const long long spooled = spooledFrames().value(0);
    first_->signal(SIGTERM);
    const std::optional<int> status = first_->waitFor(10s);
    QVERIFY(status);
    QCOMPARE(*status, 0);
    const long long frames = waveFrames(recordFile(1));
    qInfo("saved %.3f s, %.3f s of it spooled when the signal went", frames / 44100.0, spooled / 44100.0);
    QVERIFY2(frames >= spooled, qPrintable(QString::number(frames)));
    QVERIFY(QFile::exists(homeFile("tmp/Record.ini")));
}

// The Desktop on a full 400 KiB tmpfs: the take goes to the home folder and
// a box says so. SIGTERM while that box is open ends the window, and the take
// is in the home folder once, not rescued a second time by the close.
void TakeSafetyEndToEndTest::sigtermWithTheUnsavedTakesBoxOpenRescuesItOnce()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    const QString desktop = homeFile("Desktop");
    QVERIFY(QDir().mkpath(desktop));
    if (std::system(qPrintable(QStringLiteral("mount -t tmpfs -o size=400k tmpfs '%1'").arg(desktop))) != 0)
        QSKIP("tmpfs could not be mounted here");
    struct Unmount { // after the window, whose take may still hold a file there
        std::optional<ChildProcess>& program;
        QString at;
        ~Unmount()
        {
            program.reset();
            (void)std::system(qPrintable(QStringLiteral("umount '%1'").arg(at)));
        }
    } unmount{first_, desktop};
    QFile filler(desktop + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    const QString window = startDrawnWindow(first_);
    QVERIFY(!window.isEmpty());
    QVERIFY(e2e::clickRecordButton(window));
    QTRY_VERIFY_WITH_TIMEOUT(spoolsHold(1, 44100), 15000);
    QVERIFY(e2e::clickRecordButton(window)); // stop: the numbered file cannot be written
    QTRY_VERIFY_WITH_TIMEOUT(e2e::titledWindows().size() == 2, 15000);
    QVERIFY(e2e::waitUntilPainted(e2e::messageBoxOf(window), homeFile("box.png")));
    first_->signal(SIGTERM);
    const std::optional<int> status = first_->waitFor(10s);
    QVERIFY(status);
    QCOMPARE(*status, 0);
    const QStringList rescued = QDir(homeFile(QString())).entryList({QStringLiteral("songguo-mic-*.wav")}, QDir::Files);
    QCOMPARE(rescued.size(), 1);
    const long long frames = waveFrames(homeFile(rescued[0]));
    qInfo("%s: %.3f s", qPrintable(rescued[0]), frames / 44100.0);
    QVERIFY2(frames >= 44100, qPrintable(QString::number(frames)));
}

// The input goes 3 s after monitoring opened it, during the take: its box is
// answered, then the window is closed as its close button does (the window
// manager's Alt+F4). The take is saved, and what the save has to say about
// it (the input stopped) goes to standard error: no box keeps the program
// alive without its window.
void TakeSafetyEndToEndTest::closingDuringATakeLeavesNoBoxBehind()
{
    first_ = e2e::startProgram(*home_, {"--input", "sine:440,lose-after=3"});
    QVERIFY(first_);
    const QString window = e2e::waitForWindow(kTitle);
    QVERIFY(!window.isEmpty());
    QVERIFY(e2e::waitUntilDrawn(window, homeFile("window.png")));
    QVERIFY(e2e::clickRecordButton(window));
    QTRY_VERIFY_WITH_TIMEOUT(e2e::titledWindows().size() == 2, 15000); // the lost input's box
    QVERIFY(e2e::runTool("xdotool", {"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(e2e::titledWindows().size() == 1, 5000);
    QVERIFY(e2e::runTool("xdotool", {"windowactivate", "--sync", window, "key", "alt+F4"}));
    const std::optional<int> status = first_->waitFor(10s);
    QVERIFY2(
        status,
        qPrintable(
            QStringLiteral("still running with %1 windows titled like the window").arg(e2e::titledWindows().size())));
    QCOMPARE(*status, 0);
    QVERIFY(waveFrames(recordFile(1)) > 0);
    QVERIFY2(first_->err().find("录音已保存为") != std::string::npos, first_->err().c_str());
}

// Every frame the spool held when the window was killed is recovered.
void TakeSafetyEndToEndTest::killedWindowsTakeIsRecoveredAtTheNextStart()
{
    QVERIFY(startTake(first_));
    QTRY_VERIFY_WITH_TIMEOUT(spoolsHold(1, 2 * 44100), 15000);
    const long long spooled = spooledFrames().value(0);
    first_->signal(SIGKILL);
    QVERIFY(first_->waitFor(5s));
    QVERIFY(!QFile::exists(recordFile(1)));
    const QDir spool(homeFile(".local/state/songguo-mic/spool"));
    QVERIFY(!spool.entryList(QDir::Files).isEmpty()); // the killed take, left for the next start

    QVERIFY(!startWindow(first_).isEmpty()); // a new run of the program in the same home
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile(1)), 10000);
    const long long frames = waveFrames(recordFile(1));
    qInfo("recovered %.3f s of a take killed with %.3f s spooled", frames / 44100.0, spooled / 44100.0);
    QVERIFY2(frames >= spooled, qPrintable(QString::number(frames)));
    QVERIFY(spool.entryList(QDir::Files).isEmpty());
}

void TakeSafetyEndToEndTest::cleanup()
{
    // What the windows wrote is kept in files: shown when the test failed.
    for (const std::optional<ChildProcess>* program : {&first_, &second_})
        e2e::showOutputOnFailure(*program);
    // The processes end through SIGTERM; a message box still open keeps
    // them, so they are killed after a while.
    first_.reset();
    second_.reset();
}

SG_QTEST_GUILESS_MAIN(TakeSafetyEndToEndTest)

} // namespace take_safety_end_to_end_test

#include "TakeSafetyEndToEndTest.moc"
