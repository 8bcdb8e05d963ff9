// The real program on a simulated input under the test display ends on
// SIGTERM, SIGINT and SIGHUP whatever it is doing: at any moment of its
// start, and while a message box is open (the takes recovered at the start,
// the input lost during a take, a take kept in memory, an incomplete take), a
// running take saved first. The end of a desktop session sends SIGTERM and waits a moment only.
#include "QtTestGroup.h"
#include "ToolProcess.h"
#include "WavBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <tuple>

#include <unistd.h>

namespace stop_signal_end_to_end_test {

using namespace std::chrono_literals;

namespace {

using e2e::titledWindows;
using e2e::waveFrames;
using sg::test::ChildProcess;

const QString& kTitle = e2e::kWindowTitle; // the message boxes' title too
// Far above what a session's end allows (2 s): the machines are shared.
// The time each end took is printed.
constexpr auto kDeadline = 10s;

// A spool as a killed window leaves it: the header written at its start
// (sizes 0), then one second of frames.
bool writeLeftSpool(const QString& path)
{
    sg::test::Bytes bytes;
    bytes.tag("RIFF").u32(36).tag("WAVE").tag("fmt ").u32(16).fmtBody(2, 44100, 16).tag("data").u32(0);
    bytes.fill(44100 * 4, 0x21);
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.get().data()), static_cast<qint64>(bytes.get().size())) ==
               static_cast<qint64>(bytes.get().size());
}

} // namespace

class StopSignalEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void signalDuringTheStartEndsTheWindow_data();
    void signalDuringTheStartEndsTheWindow();
    void signalWithAMessageBoxOpenEndsTheWindow_data();
    void signalWithAMessageBoxOpenEndsTheWindow();
    void cleanup();

private:
    QString homeFile(const QString& name) const
    {
        return QString::fromStdString(home_->path().string()) + QLatin1Char('/') + name;
    }
    QString recordFile(int number) const { return homeFile(QStringLiteral("Desktop/Record/%1.wav").arg(number)); }
    // Sends `signal` and waits for the end: its exit status, nullopt when it
    // is still running after the deadline.
    std::optional<int> stopWith(int signal);

    std::optional<sg::test::TestHome> home_; // a fresh one for every test
    std::optional<ChildProcess> program_;    // ended by its pid when reset
};

void StopSignalEndToEndTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test display (run through scripts/test-servers.sh)");
}

void StopSignalEndToEndTest::init()
{
    home_.emplace();
}

std::optional<int> StopSignalEndToEndTest::stopWith(int signal)
{
    QElapsedTimer took;
    took.start();
    program_->signal(signal);
    const std::optional<int> status = program_->waitFor(kDeadline);
    if (status)
        qInfo("ended %lld ms after the signal, status %d", static_cast<long long>(took.elapsed()), *status);
    return status;
}

void StopSignalEndToEndTest::signalDuringTheStartEndsTheWindow_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("afterMs"); // from the exec
    // Where the start's moments fall depends on the machine: a signal lost
    // between the notifier's start and the application loop's took a window
    // of tens of milliseconds 0.1 - 0.3 s after the exec. SIGTERM, which a
    // session's end sends, every 20 ms; the others every 40 ms.
    for (const auto& [name, signal, stepMs] :
         {std::tuple{"SIGTERM", SIGTERM, 20}, {"SIGINT", SIGINT, 40}, {"SIGHUP", SIGHUP, 40}}) {
        for (int ms = 0; ms <= 400; ms += stepMs)
            QTest::addRow("%s at %d ms", name, ms) << signal << ms;
    }
    QTest::addRow("SIGTERM at 1000 ms") << SIGTERM << 1000;
}

// Whenever the signal comes, the window ends: before main has held the
// signals their default action ends it; from then on it ends by itself.
void StopSignalEndToEndTest::signalDuringTheStartEndsTheWindow()
{
    QFETCH(int, signal);
    QFETCH(int, afterMs);
    program_ = e2e::startProgram(*home_, {"--input", "sine:440"});
    QVERIFY(program_);
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    const std::optional<int> status = stopWith(signal);
    QVERIFY2(status, "still running");
    QVERIFY2(*status == 0 || *status == 128 + signal, qPrintable(QString::number(*status)));
}

void StopSignalEndToEndTest::signalWithAMessageBoxOpenEndsTheWindow_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("signal");
    for (const char* box : {"recovered take", "input lost during a take", "take in memory", "incomplete take"}) {
        for (const auto& [name, signal] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}})
            QTest::addRow("%s, %s", box, name) << QString::fromLatin1(box) << signal;
    }
}

// The box waits for its OK button, which no one will press at the end of a
// session: the signal closes it, saves a running take and ends the window.
void StopSignalEndToEndTest::signalWithAMessageBoxOpenEndsTheWindow()
{
    QFETCH(QString, box);
    QFETCH(int, signal);
    const bool recovered = box == "recovered take";
    if (recovered)
        QVERIFY(writeLeftSpool(homeFile(".local/state/songguo-mic/spool/take-999999-0.spool")));
    // A file where each spool folder would be: the take runs in memory, and
    // a box says so while it runs.
    const bool inMemory = box == "take in memory";
    const QStringList spoolPlaces{".local/state/songguo-mic/spool", "Desktop/Record/.spool",
                                  QStringLiteral("tmp/songguo-mic-spool-%1").arg(::getuid())};
    for (const QString& place : inMemory ? spoolPlaces : QStringList()) {
        QVERIFY(QDir().mkpath(QFileInfo(homeFile(place)).path()));
        QFile blocker(homeFile(place));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The simulated input goes away 3 s after monitoring opened it: during the take.
    program_ = e2e::startProgram(*home_, {"--input", recovered || inMemory ? "sine:440" : "sine:440,lose-after=3"});
    QVERIFY(program_);
    const QString window = e2e::waitForWindow(kTitle);
    QVERIFY(!window.isEmpty());
    if (!recovered) {
        QVERIFY(e2e::waitUntilDrawn(window, homeFile("window.png")));
        QVERIFY(e2e::clickRecordButton(window));
    }
    // The box is the second window with the title.
    QTRY_VERIFY_WITH_TIMEOUT(titledWindows().size() == 2, 15000);
    if (box == "incomplete take") {
        // OK on the lost input's box, then 按钮1 stops and saves the take,
        // and the box about the incomplete take opens.
        QVERIFY(e2e::runTool("xdotool", {"key", "Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(titledWindows().size() == 1, 5000);
        QVERIFY(e2e::clickRecordButton(window));
        QTRY_VERIFY_WITH_TIMEOUT(titledWindows().size() == 2, 15000);
        QVERIFY(QFile::exists(recordFile(1)));
    }
    QVERIFY(e2e::waitUntilPainted(e2e::messageBoxOf(window), homeFile("box.png")));
    const std::optional<int> status = stopWith(signal);
    QVERIFY2(status, "still running");
    QCOMPARE(*status, 0);
    // Saved or recovered before it ended: the take the box was about, or
    // the take that was running under it.
    const long long frames = waveFrames(recordFile(1));
    qInfo("1.wav: %.3f s", static_cast<double>(frames) / 44100.0);
    QVERIFY(frames > 0);
    // The take under the lost input's box was saved by the signal: the box
    // about its gaps opened no more, its text went to standard error.
    if (box == "input lost during a take")
        QVERIFY2(program_->err().find("录音已保存为") != std::string::npos, program_->err().c_str());
    QVERIFY(QDir(homeFile(".local/state/songguo-mic/spool")).entryList(QDir::Files).isEmpty());
}

void StopSignalEndToEndTest::cleanup()
{
    e2e::showOutputOnFailure(program_);
    program_.reset();
}

SG_QTEST_GUILESS_MAIN(StopSignalEndToEndTest)

} // namespace stop_signal_end_to_end_test

#include "StopSignalEndToEndTest.moc"
