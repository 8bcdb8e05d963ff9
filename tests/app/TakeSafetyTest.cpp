// The 按钮1 take on disk: it spools while captured and its save renames the
// spool; closing the window or a stop signal saves a running take; spools a
// killed window left are recovered as numbered takes at the next start; a
// take no folder accepts keeps its spool; a full disk during the take is
// reported at once and costs no audio.
#include "QtTestGroup.h"
#include "SimulatedInputWrapper.h"
#include "WavBytes.h"
#include "WavHeader.h"
#include "WindowFixture.h"

#include "app/Handlers.h"
#include "platform/audio/ServerWait.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace take_safety_test {

using namespace sg;
using namespace std::chrono_literals;

namespace {

const QString kRecordButton = QStringLiteral("按钮1");
const QString kStart = QStringLiteral("开始录音");
constexpr std::uint32_t kBytesPerSecond = 176400; // 2 ch x 44100 Hz x 16 bit
constexpr std::uint32_t kFrameBytes = 4;

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QString spoolFolder(test::WindowFixture& f)
{
    return f.homePath() + QStringLiteral("/.local/state/songguo-mic/spool");
}

QStringList spools(test::WindowFixture& f)
{
    return QDir(spoolFolder(f)).entryList({QStringLiteral("*.spool")}, QDir::Files | QDir::Hidden);
}

// The data bytes of the WAV at `path`, -1 when it is not a valid canonical WAV.
qint64 takeBytes(test::WindowFixture& f, const QString& path)
{
    const QByteArray file = f.readAll(path);
    std::string error;
    const auto header =
        test::parseWavHeader(std::span(reinterpret_cast<const std::byte*>(file.constData()), file.size()), error);
    return header ? header->dataBytes : -1;
}

// A spool as a killed window leaves it: the header written at its start
// (sizes 0), then `dataBytes` of frames, cut wherever the kill fell.
void writeSpool(const QString& path, std::uint32_t dataBytes)
{
    test::Bytes bytes;
    bytes.tag("RIFF").u32(36).tag("WAVE").tag("fmt ").u32(16).fmtBody(2, 44100, 16).tag("data").u32(0);
    bytes.fill(dataBytes, 0x21);
    QFile file(path);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.get().data()), static_cast<qint64>(bytes.get().size()));
}

// Consecutive left samples of the 1 kHz sine at half scale differ by at
// most ~2334; a gap or a reordered block breaks that.
bool sineContinuous(const QByteArray& file)
{
    const auto* samples = reinterpret_cast<const std::int16_t*>(file.constData() + 44);
    const qsizetype frames = (file.size() - 44) / kFrameBytes;
    for (qsizetype i = 1; i < frames; ++i) {
        if (std::abs(samples[2 * i] - samples[2 * (i - 1)]) > 2500)
            return false;
    }
    return true;
}

// The simulated input on a slow sound server: opening a take's stream waits
// on the server as a real open does (the window's thread keeps dispatching,
// holding its handlers), for `holdMs`.
class SlowStartInput final : public test::SimulatedInputWrapper {
public:
    SlowStartInput() : SimulatedInputWrapper(audio::SignalSource::sine(1000.0, 0.5)) {}
    int holdMs = 0;

    audio::PortError open(unsigned device, const audio::PcmFormat& format, audio::PortHandler handler,
                          std::unique_ptr<audio::WaveInPort>& port) override
    {
        if (format.channels == 2 && holdMs > 0) {
            if (const audio::ServerWaiter* waiter = audio::serverWaiterOfThisThread())
                (void)(*waiter)([] { return false; }, std::chrono::milliseconds(holdMs));
        }
        return SimulatedInputWrapper::open(device, format, std::move(handler), port);
    }
};

// Closes the window as the user or the system would.
void closeBy(QWidget* window, const QString& how)
{
    if (how == "close") {
        window->close();
    } else if (how == "Esc") {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        ::raise(how == "SIGTERM" ? SIGTERM : how == "SIGINT" ? SIGINT : SIGHUP);
    }
}

} // namespace

class TakeSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void takeSpoolsAndItsSaveRenamesTheSpool();
    void otherCapturesNeverSpool();
    void closingSavesTheRunningTake_data();
    void closingSavesTheRunningTake();
    void closingWithoutATakeWritesNothing();
    void closingWhileTheTakeStarts_data();
    void closingWhileTheTakeStarts();
    void recoveryAtStart_data();
    void recoveryAtStart();
    void recoveryLeavesALiveSpoolAlone();
    void takeNoFolderAcceptsKeepsItsSpool();
    void takeSpoolsInTheNextPlaceThatWorks();
    void takeInMemoryIsToldWhenNoSpoolPlaceWorks();
    void fullDiskDuringTheTake();
};

void TakeSafetyTest::takeSpoolsAndItsSaveRenamesTheSpool()
{
    test::WindowFixture f;
    f.click(kRecordButton);
    f.feed(300ms);
    const QStringList during = spools(f);
    QCOMPARE(during.size(), 1);
    const QString spool = spoolFolder(f) + '/' + during[0];
    const ino_t spoolInode = inodeOf(spool);
    f.click(kRecordButton);

    const QString take = f.recordFolder() + QStringLiteral("/1.wav");
    QCOMPARE(takeBytes(f, take), qint64{kBytesPerSecond * 3 / 10});
    QVERIFY(spools(f).isEmpty());
    QCOMPARE(inodeOf(take), spoolInode); // renamed, not copied
    QVERIFY(f.messages.isEmpty());
}

// The monitoring capture and the panel's take are never kept: no spool.
void TakeSafetyTest::otherCapturesNeverSpool()
{
    test::WindowFixture f;
    f.feed(200ms);
    QVERIFY(spools(f).isEmpty());
    f.click(QStringLiteral("按钮录音"));
    f.feed(200ms);
    QVERIFY(spools(f).isEmpty());
    f.click(QStringLiteral("按钮停止"));
    // After a 按钮1 take, the monitoring restart does not spool either.
    f.click(kRecordButton);
    f.feed(100ms);
    f.click(kRecordButton);
    f.window->monitoring().restart(app::RestartReason::periodic);
    f.feed(200ms);
    QVERIFY(spools(f).isEmpty());
}

void TakeSafetyTest::closingSavesTheRunningTake_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close") << "close";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("SIGINT") << "SIGINT";
    QTest::newRow("SIGHUP") << "SIGHUP";
    QTest::newRow("quit") << "quit";
}

void TakeSafetyTest::closingSavesTheRunningTake()
{
    QFETCH(QString, how);
    test::WindowFixture f;
    f.writeIni(QStringLiteral("[config]\nconfig=4\n"));
    f.click(kRecordButton);
    f.feed(400ms);
    QWidget* window = f.form().window();
    if (how == "quit")
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    else
        closeBy(window, how);
    const QString take = f.recordFolder() + QStringLiteral("/5.wav");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(take), 5000);
    QCOMPARE(takeBytes(f, take), qint64{kBytesPerSecond * 4 / 10});
    QVERIFY(f.readAll(f.iniPath()).contains("config=5"));
    QCOMPARE(f.caption(kRecordButton), kStart);
    QVERIFY(!f.window->state().buttonTakeInProgress());
    QVERIFY(spools(f).isEmpty());
    QVERIFY(f.messages.isEmpty());
    if (how != "quit" && how != "close")
        QTRY_VERIFY(!window->isVisible()); // the window went
}

void TakeSafetyTest::closingWithoutATakeWritesNothing()
{
    test::WindowFixture f;
    f.feed(200ms);
    f.form().window()->close();
    ::raise(SIGTERM);
    QTest::qWait(50);
    QVERIFY(f.recordings().isEmpty());
    QVERIFY(!QFile::exists(f.iniPath()));
    QVERIFY(f.messages.isEmpty());
}

void TakeSafetyTest::closingWhileTheTakeStarts_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("captured"); // frames reach the take before the window goes
    for (const char* how : {"close", "Esc", "SIGTERM"}) {
        QTest::addRow("%s, frames captured", how) << how << true;
        QTest::addRow("%s, no frame captured", how) << how << false;
    }
}

// The window is closed while the take's stream is still being opened: the
// close waits for the start to finish, then saves the take once (nothing
// when not a frame came), and no spool is left to be recovered as another take.
void TakeSafetyTest::closingWhileTheTakeStarts()
{
    QFETCH(QString, how);
    QFETCH(bool, captured);
    SlowStartInput slow;
    test::WindowFixture f({.system = &slow});
    f.writeIni(QStringLiteral("[config]\nconfig=4\n"));
    QWidget* window = f.form().window();
    slow.holdMs = 400;
    QTimer::singleShot(50, [&] { closeBy(window, how); });
    f.click(kRecordButton);
    slow.holdMs = 0;
    QVERIFY2(window->isVisible(), "the close waits for the start");
    QCOMPARE(f.recordings(), QStringList());
    if (captured) {
        for (int i = 0; i < 40; ++i)
            slow.simulated.advance(10ms);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
    QTest::qWait(100);
    QVERIFY(!f.window->state().buttonTakeInProgress());
    QVERIFY(f.messages.isEmpty());
    if (captured) {
        QCOMPARE(f.recordings(), QStringList({"5.wav"}));
        const QString take = f.recordFolder() + QStringLiteral("/5.wav");
        QCOMPARE(takeBytes(f, take), qint64{kBytesPerSecond * 4 / 10});
        QVERIFY(sineContinuous(f.readAll(take)));
        QVERIFY(f.readAll(f.iniPath()).contains("config=5"));
    } else {
        QCOMPARE(f.recordings(), QStringList());
        QVERIFY(!f.readAll(f.iniPath()).contains("config=5"));
    }
    // Nothing comes back as another take at the next start.
    f.window.reset();
    f.window = std::make_unique<app::RecorderWindow>(slow, f.sounds);
    f.window->show();
    QVERIFY(spools(f).isEmpty());
    QCOMPARE(f.recordings().size(), captured ? 1 : 0);
    QVERIFY(f.messages.isEmpty());
}

void TakeSafetyTest::recoveryAtStart_data()
{
    QTest::addColumn<std::uint32_t>("spoolBytes"); // after the header
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("expected"); // "" when nothing is recovered
    QTest::addColumn<std::uint32_t>("expectedBytes");
    QTest::newRow("whole frames") << 4000u << "[config]\nconfig=1\n"
                                  << "2.wav" << 4000u;
    QTest::newRow("cut inside a frame") << 4003u << "[config]\nconfig=1\n"
                                        << "2.wav" << 4000u;
    QTest::newRow("no counter") << 8u << ""
                                << "1.wav" << 8u;
    QTest::newRow("header only") << 0u << "[config]\nconfig=1\n"
                                 << "" << 0u;
    QTest::newRow("less than a frame") << 3u << "[config]\nconfig=1\n"
                                       << "" << 0u;
    QTest::newRow("counter at the largest int") << 4000u << "[config]\nconfig=2147483647\n"
                                                << "2.wav" << 4000u;
    QTest::newRow("negative counter") << 4000u << "[config]\nconfig=-3\n"
                                      << "2.wav" << 4000u;
}

// Recovery runs at the window's start; the test calls it once its spool lies
// in the fixture's home.
void TakeSafetyTest::recoveryAtStart()
{
    QFETCH(std::uint32_t, spoolBytes);
    QFETCH(QString, ini);
    QFETCH(QString, expected);
    QFETCH(std::uint32_t, expectedBytes);
    test::WindowFixture f;
    if (!ini.isEmpty())
        f.writeIni(ini);
    QVERIFY(QDir().mkpath(f.recordFolder()));
    QFile(f.recordFolder() + QStringLiteral("/1.wav")).open(QIODevice::WriteOnly); // never written over when taken
    if (ini.isEmpty())
        QVERIFY(QFile::remove(f.recordFolder() + QStringLiteral("/1.wav")));
    writeSpool(spoolFolder(f) + QStringLiteral("/take-999999-0.spool"), spoolBytes);

    app::recoverLeftTakes(*f.window);

    QVERIFY(spools(f).isEmpty());
    if (expected.isEmpty()) {
        QVERIFY(f.messages.isEmpty()); // removed quietly
        QCOMPARE(f.recordings().size(), ini.isEmpty() ? 0 : 1);
        return;
    }
    const QString take = f.recordFolder() + '/' + expected;
    QCOMPARE(takeBytes(f, take), qint64{expectedBytes});
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(take), qPrintable(f.messages[0]));
    const QString number = QFileInfo(expected).completeBaseName();
    QVERIFY(f.readAll(f.iniPath()).contains("config=" + number.toUtf8()));
    QCOMPARE(f.window->state().takeCounter, number.toInt());
}

void TakeSafetyTest::recoveryLeavesALiveSpoolAlone()
{
    test::WindowFixture f;
    const QString path = spoolFolder(f) + QStringLiteral("/take-1-0.spool");
    writeSpool(path, 4000);
    QFile held(path);
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0); // as a running instance holds it
    app::recoverLeftTakes(*f.window);
    QCOMPARE(spools(f).size(), 1);
    QVERIFY(f.recordings().isEmpty());
    QVERIFY(f.messages.isEmpty());
}

// Neither the recordings folder nor the home folder nor the temporary
// folder can take the take: the spool stays, the message says where, and
// the next start recovers it.
void TakeSafetyTest::takeNoFolderAcceptsKeepsItsSpool()
{
    test::WindowFixture f;
    const QString blocker = f.homePath() + QStringLiteral("/blocker");
    QFile(blocker).open(QIODevice::WriteOnly);
    const QByteArray realHome = qgetenv("HOME");
    const QByteArray realTmp = qgetenv("TMPDIR");
    qputenv("HOME", (blocker + QStringLiteral("/home")).toUtf8()); // nothing can be made beneath
    f.click(kRecordButton);
    f.feed(300ms);
    qputenv("TMPDIR", (blocker + QStringLiteral("/tmp")).toUtf8());
    f.click(kRecordButton);
    qputenv("HOME", realHome);
    qputenv("TMPDIR", realTmp);

    QCOMPARE(f.messages.size(), 1);
    const QStringList left = spools(f);
    QCOMPARE(left.size(), 1);
    const QString spool = spoolFolder(f) + '/' + left[0];
    QVERIFY2(f.messages[0].contains(spool), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("下次启动")), qPrintable(f.messages[0]));

    // The next take does not remove it, and recovery finds all of it.
    f.click(kRecordButton);
    f.feed(100ms);
    f.click(kRecordButton);
    QCOMPARE(takeBytes(f, f.recordFolder() + QStringLiteral("/1.wav")), qint64{kBytesPerSecond / 10});
    QCOMPARE(spools(f), left);
    app::recoverLeftTakes(*f.window);
    QCOMPARE(takeBytes(f, f.recordFolder() + QStringLiteral("/2.wav")), qint64{kBytesPerSecond * 3 / 10});
    QVERIFY(spools(f).isEmpty());
}

// The state folder cannot hold a spool (a file stands in its place): the
// take spools in the next place, a hidden folder beside the recordings,
// and nothing needs saying.
void TakeSafetyTest::takeSpoolsInTheNextPlaceThatWorks()
{
    test::WindowFixture f;
    QVERIFY(QDir().mkpath(f.homePath() + QStringLiteral("/.local/state")));
    QFile(f.homePath() + QStringLiteral("/.local/state/songguo-mic")).open(QIODevice::WriteOnly);
    f.click(kRecordButton);
    f.feed(300ms);
    const QString besideRecordings = f.recordFolder() + QStringLiteral("/.spool");
    QCOMPARE(QDir(besideRecordings).entryList({QStringLiteral("*.spool")}, QDir::Files).size(), 1);
    f.click(kRecordButton);
    QCOMPARE(takeBytes(f, f.recordFolder() + QStringLiteral("/1.wav")), qint64{kBytesPerSecond * 3 / 10});
    QVERIFY(QDir(besideRecordings).entryList({QStringLiteral("*.spool")}, QDir::Files).isEmpty());
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
}

// No spool place works (each is a file): the user is told that this take
// lives only in memory; it is saved whole all the same.
void TakeSafetyTest::takeInMemoryIsToldWhenNoSpoolPlaceWorks()
{
    test::WindowFixture f;
    QVERIFY(QDir().mkpath(f.homePath() + QStringLiteral("/.local/state")));
    QVERIFY(QDir().mkpath(f.recordFolder()));
    QVERIFY(QDir().mkpath(f.homePath() + QStringLiteral("/tmp")));
    for (const QString& blocked :
         {f.homePath() + QStringLiteral("/.local/state/songguo-mic"), f.recordFolder() + QStringLiteral("/.spool"),
          f.homePath() + QStringLiteral("/tmp/songguo-mic-spool-%1").arg(::getuid())})
        QVERIFY(QFile(blocked).open(QIODevice::WriteOnly));
    f.click(kRecordButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("只保存在内存中")), qPrintable(f.messages[0]));
    QVERIFY(!f.recorder().Spool());
    f.feed(300ms);
    f.click(kRecordButton);
    QCOMPARE(takeBytes(f, f.recordFolder() + QStringLiteral("/1.wav")), qint64{kBytesPerSecond * 3 / 10});
    QCOMPARE(f.messages.size(), 1);
}

// The spool folder on a 64 KiB tmpfs fills within the take's first half
// second: the user is told at the next tick, the capture goes on, and the
// saved take holds every frame, in order.
void TakeSafetyTest::fullDiskDuringTheTake()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    test::WindowFixture f;
    const QString state = f.homePath() + QStringLiteral("/.local/state");
    QVERIFY(QDir().mkpath(state));
    if (std::system(qPrintable(QStringLiteral("mount -t tmpfs -o size=64k tmpfs '%1'").arg(state))) != 0)
        QSKIP("tmpfs could not be mounted here");
    struct Unmount { // the window (and its spool) goes first, or the mount is busy
        test::WindowFixture& fixture;
        QString at;
        ~Unmount()
        {
            fixture.window.reset();
            (void)std::system(qPrintable(QStringLiteral("umount '%1'").arg(at)));
        }
    } unmount{f, state};

    f.click(kRecordButton);
    f.feed(1000ms);
    const auto spool = f.recorder().Spool();
    QVERIFY(spool);
    QTRY_VERIFY_WITH_TIMEOUT(spool->HasWriteError(), 5000);
    f.form().fireTick(QStringLiteral("时钟2"));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("录音无法写入磁盘")), qPrintable(f.messages[0]));
    f.form().fireTick(QStringLiteral("时钟2")); // told once
    QCOMPARE(f.messages.size(), 1);
    f.feed(2000ms);
    f.click(kRecordButton);

    const QString take = f.recordFolder() + QStringLiteral("/1.wav");
    QCOMPARE(takeBytes(f, take), qint64{kBytesPerSecond * 3});
    QCOMPARE(f.recordings(), QStringList{QStringLiteral("1.wav")}); // no copy left beside it
    QVERIFY(sineContinuous(f.readAll(take)));
    QCOMPARE(f.recorder().DroppedFrames(), 0u);
    QCOMPARE(f.messages.size(), 1);
}

SG_QTEST_MAIN(TakeSafetyTest)

} // namespace take_safety_test

#include "TakeSafetyTest.moc"
