// Recording with 按钮1 on the simulated input: numbering of the saved takes
// and Record.ini, saves that fail, starts that fail, the counters, the
// caption rule and the enabled states. One file, over 400 lines, because
// these are the rows of one fixture whose tables read best side by side.
#include "QtTestGroup.h"
#include "WavHeader.h"
#include "WindowFixture.h"
#include "app/TakeCounter.h"
#include "platform/shell/SpecialFolders.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <chrono>
#include <span>
#include <string>

namespace recording_test {

using namespace sg;
using namespace std::chrono_literals;

namespace {

// The fixture finds controls by these object names as they stand; kStart and kStop are the two
// captions 按钮1 alternates between, and kReady is the status after a stop that saved.
const QString kRecordButton = QStringLiteral("按钮1");
const QString kStopButton = QStringLiteral("按钮3");
const QString kPlayButton = QStringLiteral("按钮4");
const QString kStopPlayButton = QStringLiteral("按钮5");
const QString kFolderButton = QStringLiteral("按钮6");
const QString kStatus = QStringLiteral("透明标签2");
const QString kSizeLabel = QStringLiteral("标签录音状态1");
const QString kSecondsLabel = QStringLiteral("标签录音状态");
const QString kStart = QStringLiteral("开始录音");
const QString kStop = QStringLiteral("停止录音");
const QString kReady = QStringLiteral("准备就绪.....");

// So a 500 ms feed should give 88200 data bytes, 300 ms gives 52920 and 200 ms gives 35280. These
// are the exact dataBytes the tests below expect.
constexpr std::uint32_t kBytesPerSecond = 176400; // 2 ch x 44100 Hz x 16 bit

// The buttons as a stop (or a start that failed) leaves them.
void verifyStoppedButtons(test::WindowFixture& f)
{
    // Only 按钮3 stays disabled. A QVERIFY that fails here returns from this helper alone, so the
    // calling test is marked failed but goes on to its next check.
    QVERIFY(f.enabled(kRecordButton));
    QVERIFY(!f.enabled(kStopButton));
    QVERIFY(f.enabled(kPlayButton));
    QVERIFY(f.enabled(kStopPlayButton));
    QVERIFY(f.enabled(kFolderButton));
}

// Checks the take at `path`: 2 ch, 44100 Hz, 16 bit, `bytes` of sound that
// is not silence.
void verifyTake(test::WindowFixture& f, const QString& path, std::uint32_t bytes)
{
    // The whole file is read so the header and the sound can both be checked.
    const QByteArray file = f.readAll(path);
    std::string error;
    const auto header = test::parseWavHeader(std::as_bytes(std::span(file.data(), file.size())), error);
    QVERIFY2(header, qPrintable(path + ": " + QString::fromStdString(error)));
    QCOMPARE(header->channels, 2);
    QCOMPARE(header->sampleRate, 44100);
    QCOMPARE(header->bitsPerSample, 16);
    // An exact match: the fed duration alone sets the data length, with no rounding to buffers.
    QCOMPARE(header->dataBytes, bytes);
    // mid(44) skips a 44-byte header. Zero bytes must be fewer than half the whole file, e.g.
    // fewer than 44122 for an 88244-byte take.
    QVERIFY(file.mid(44).count('\0') < file.size() / 2); // the sine, not silence
}

// An input system whose audio server cannot be reached.
class NoAudioServer : public audio::WaveInSystem {
public:
    // Each call reports no devices or serverGone, whatever the device index. open never fills the
    // port out-parameter.
    unsigned deviceCount() override { return 0; }
    std::vector<audio::InputDevice> devices() override { return {}; }
    audio::PortError queryFormat(unsigned, const audio::PcmFormat&) override { return audio::PortError::serverGone; }
    audio::PortError open(unsigned, const audio::PcmFormat&, audio::PortHandler,
                          std::unique_ptr<audio::WaveInPort>&) override
    {
        return audio::PortError::serverGone;
    }
};

} // namespace

// QtTest runs each *_data slot to build the rows, then its test slot once per row with QFETCH
// reading that row.
class RecordingTest : public QObject {
    Q_OBJECT
private slots:
    void takeNumbering_data();
    void takeNumbering();
    void failedSave_data();
    void failedSave();
    void failedStart_data();
    void failedStart();
    void lostDeviceKeepsTheTake();
    void panelTakeThenButton1TakeLetsMonitoringResume();
    void panelButtonsLeaveTheButton1TakeWhole_data();
    void panelButtonsLeaveTheButton1TakeWhole();
    void countersContinueAcrossRecordings();
    void captionRule_data();
    void captionRule();
};

void RecordingTest::takeNumbering_data()
{
    QTest::addColumn<QString>("ini"); // "-" for no Record.ini
    // Files placed in the record folder before the first click, each holding a marker text.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("saved");
    // The counter text expected in Record.ini after the save.
    QTest::addColumn<QString>("stored");
    QTest::newRow("no Record.ini") << "-" << QStringList{} << "1.wav"
                                   << "1";
    // The counter holds the last number used, so the take gets 41 + 1.
    QTest::newRow("41") << "41" << QStringList{} << "42.wav"
                        << "42";
    // A taken name is skipped, and the counter stores the number actually used.
    QTest::newRow("42.wav exists") << "41" << QStringList{"42.wav"} << "43.wav"
                                   << "43";
    // With no counter, the first free number from 1 is used.
    QTest::newRow("lost Record.ini, 1..3 exist") << "-" << QStringList{"1.wav", "2.wav", "3.wav"} << "4.wav"
                                                 << "4";
    // The fraction is dropped: 3.9 counts as 3, so the take is 4.
    QTest::newRow("3.9") << "3.9" << QStringList{} << "4.wav"
                         << "4";
    // Full-width digits are read like ASCII ones.
    QTest::newRow("full-width digits") << "４１" << QStringList{} << "42.wav"
                                       << "42";
    // An empty value counts like no counter at all.
    QTest::newRow("empty value") << "" << QStringList{} << "1.wav"
                                 << "1";
    // A negative counter counts as 0; past the largest number the count
    // starts again at the first free number from 1.
    QTest::newRow("negative") << "-3" << QStringList{} << "1.wav"
                              << "1";
    // -5 counts as 0. 1.wav is taken, so the take is 2.
    QTest::newRow("-5, 1.wav exists") << "-5" << QStringList{"1.wav"} << "2.wav"
                                      << "2";
    // 2147483647 is the largest 32-bit int, so it is still a valid take number.
    QTest::newRow("one below the largest") << "2147483646" << QStringList{} << "2147483647.wav"
                                           << "2147483647";
    // With no free number above the counter, the search starts again at 1.
    QTest::newRow("the largest taken") << "2147483646" << QStringList{"2147483647.wav"} << "1.wav"
                                       << "1";
    // Nothing lies above the largest, so the count starts again at 1.
    QTest::newRow("the largest") << "2147483647" << QStringList{} << "1.wav"
                                 << "1";
    QTest::newRow("the largest, 1 and 2 exist") << "2147483647" << QStringList{"1.wav", "2.wav"} << "3.wav"
                                                << "3";
    // A value beyond int's range is handled like the largest.
    QTest::newRow("beyond the largest") << "99999999999" << QStringList{} << "1.wav"
                                        << "1";
}

void RecordingTest::takeNumbering()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, existing);
    QFETCH(QString, saved);
    QFETCH(QString, stored);
    test::WindowFixture f;
    // The "-" row writes no Record.ini at all.
    if (ini != "-")
        f.writeIni(QStringLiteral("[config]\nconfig=%1\n").arg(ini));
    // The folder is made first so the existing takes can be placed in it.
    QVERIFY(QDir().mkpath(f.recordFolder()));
    for (const QString& name : existing) {
        QFile file(f.recordFolder() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier take");
    }

    // Half a second of simulated sine between two clicks gives one take of 88200 bytes.
    f.click(kRecordButton);
    f.feed(500ms);
    f.click(kRecordButton);

    verifyTake(f, f.recordFolder() + '/' + saved, kBytesPerSecond / 2);
    QCOMPARE(app::readTakeCounterText(), stored);
    // The window's in-memory counter must agree with the stored text.
    QCOMPARE(f.window->state().takeCounter, stored.toInt());
    // Earlier takes must keep their marker text, so none is overwritten.
    for (const QString& name : existing)
        QCOMPARE(f.readAll(f.recordFolder() + '/' + name), QByteArray("an earlier take"));
    QCOMPARE(f.messages, QStringList{});
    QCOMPARE(f.caption(kStatus), kReady);
    QCOMPARE(f.caption(kRecordButton), kStart);
    QVERIFY(!f.window->state().buttonTakeInProgress());
    // No override cursor may be left set once the save is done.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void RecordingTest::failedSave_data()
{
    QTest::addColumn<QString>("ini");
    // An empty regular file placed where a folder is needed, so the save cannot make its path.
    QTest::addColumn<QString>("blocker"); // made a regular file
    QTest::addColumn<QString>("target");
    QTest::newRow("Record is a file") << "-"
                                      << "Desktop/Record"
                                      << "Desktop/Record/1.wav";
    // The name the save tried still follows the counter: 7 + 1.
    QTest::newRow("Record is a file, counter 7") << "7"
                                                 << "Desktop/Record"
                                                 << "Desktop/Record/8.wav";
    QTest::newRow("Desktop is a file") << "-"
                                       << "Desktop"
                                       << "Desktop/Record/1.wav";
}

void RecordingTest::failedSave()
{
    QFETCH(QString, ini);
    QFETCH(QString, blocker);
    QFETCH(QString, target);
    test::WindowFixture f;
    if (ini != "-")
        f.writeIni(QStringLiteral("[config]\nconfig=%1\n").arg(ini));
    const QByteArray iniBefore = f.readAll(f.iniPath());
    const QString blockerPath = f.homePath() + '/' + blocker;
    // The blocker's parent (home or Desktop) is made. The scope closes the empty file before the
    // clicks.
    QVERIFY(QDir().mkpath(QFileInfo(blockerPath).path()));
    {
        QFile file(blockerPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    f.click(kRecordButton);
    f.feed(300ms);
    f.click(kRecordButton);

    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(f.homePath() + '/' + target), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("原因：路径中有一项不是文件夹")), qPrintable(f.messages[0]));
    // 300 ms is 44100 × 3 / 10 = 13230 frames, still held by the recorder after the failure.
    QCOMPARE(f.recorder().TakeFrames(), 44100u * 3 / 10); // the take is kept
    // ... and written to the home folder under a name of its own.
    const QStringList rescued = QDir(f.homePath()).entryList({QStringLiteral("songguo-mic-*.wav")}, QDir::Files);
    QCOMPARE(rescued.size(), 1);
    const QString rescuePath = f.homePath() + '/' + rescued[0];
    // 176400 × 3 / 10 = 52920 bytes, the same sound the recorder kept.
    verifyTake(f, rescuePath, kBytesPerSecond * 3 / 10);
    QVERIFY2(f.messages[0].contains(QStringLiteral("录音已另存为：") + rescuePath), qPrintable(f.messages[0]));
    QCOMPARE(f.readAll(f.iniPath()), iniBefore);
    QCOMPARE(f.caption(kStatus), QStringLiteral("保存失败....."));
    QCOMPARE(f.caption(kRecordButton), kStart);
    verifyStoppedButtons(f);
    QVERIFY(!f.window->state().buttonTakeInProgress());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Once the folder can be written, the next recording is saved; it holds
    // only its own sound, the failed take is gone.
    QVERIFY(QFile::remove(blockerPath));
    f.click(kRecordButton);
    f.feed(200ms);
    f.click(kRecordButton);
    // 200 ms gives 35280 bytes. A longer file would mean the failed take's sound was carried over.
    verifyTake(f, f.homePath() + '/' + target, kBytesPerSecond / 5);
    // The successful save adds no message.
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.caption(kStatus), kReady);
}

void RecordingTest::failedStart_data()
{
    // The fault numbers select the branches in failedStart. Rows 2 and 3 both reach its last
    // branch.
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("cause");
    // Each row's word is English, so the Chinese cause alone must explain the failure.
    QTest::addColumn<QString>("unsaid"); // a word the message must not use
    // Every cause in Chinese: no English word of the audio layer inside.
    QTest::newRow("no device") << 0 << QStringLiteral("没有找到录音设备") << "device";
    QTest::newRow("format refused") << 1 << QStringLiteral("录音设备不支持这种录音格式") << "format";
    QTest::newRow("open refused") << 2 << QStringLiteral("录音设备无法打开") << "opened";
    QTest::newRow("no audio server") << 3 << QStringLiteral("无法连接音频服务器") << "server";
}

void RecordingTest::failedStart()
{
    QFETCH(int, fault);
    QFETCH(QString, cause);
    QFETCH(QString, unsaid);
    NoAudioServer noServer;
    // Only row 3 hands the window an input system of its own. The other rows set faults on the
    // fixture's simulated input.
    test::WindowFixture f({.system = fault == 3 ? &noServer : nullptr});
    f.writeIni("[config]\nconfig=4\n");
    const QByteArray iniBefore = f.readAll(f.iniPath());
    if (fault == 0)
        f.input.setDeviceCount(0);
    else if (fault == 1)
        f.input.setRefuseFormat(true);
    else
        f.input.setRefuseOpen(true);

    f.click(kRecordButton);

    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(cause), qPrintable(f.messages[0]));
    if (!unsaid.isEmpty())
        QVERIFY2(!f.messages[0].contains(unsaid), qPrintable(f.messages[0]));
    QCOMPARE(f.caption(kRecordButton), kStart);
    // The two one-second counter timers must not have been started.
    QVERIFY(!f.form().timerActive(QStringLiteral("时钟2")));
    QVERIFY(!f.form().timerActive(QStringLiteral("时钟3")));
    verifyStoppedButtons(f);
    QVERIFY(!f.window->state().buttonTakeInProgress());

    // Nothing was written, and the next click tries to start again.
    f.feed(100ms);
    QCOMPARE(f.recordings(), QStringList{});
    QCOMPARE(f.readAll(f.iniPath()), iniBefore);
    // A second click tries again and fails again, adding a second message.
    f.click(kRecordButton);
    QCOMPARE(f.messages.size(), 2);
    QCOMPARE(f.caption(kRecordButton), kStart);
}

void RecordingTest::lostDeviceKeepsTheTake()
{
    test::WindowFixture f;
    f.click(kRecordButton);
    f.feed(400ms);
    // Only the 400 ms before the loss reach the take: 176400 × 4 / 10 = 70560 bytes.
    f.input.loseDevice();
    f.feed(100ms);
    f.click(kRecordButton);

    verifyTake(f, f.recordFolder() + "/1.wav", kBytesPerSecond * 4 / 10);
    QCOMPARE(app::readTakeCounterText(), QStringLiteral("1"));
    QCOMPARE(f.caption(kStatus), kReady);
    // The user hears of it: the file is named, and what went wrong.
    QCOMPARE(f.messages.size(), 1);
    // The message names the saved file and the cause.
    QVERIFY2(f.messages[0].contains(f.recordFolder() + "/1.wav"), qPrintable(f.messages[0]));
    QVERIFY2(f.messages[0].contains(QStringLiteral("录音设备已断开")), qPrintable(f.messages[0]));
}

// 按钮录音 started a take, then 按钮1 recorded and saved one: 录音1 holds no
// take any more, so the next restart tick brings monitoring back.
void RecordingTest::panelTakeThenButton1TakeLetsMonitoringResume()
{
    test::WindowFixture f;
    // A panel take is started first, so both takes overlap.
    f.click(QStringLiteral("按钮录音"));
    QVERIFY(f.window->state().panelTakeInProgress());
    f.click(kRecordButton);
    f.feed(500ms);
    f.click(kRecordButton);
    verifyTake(f, f.recordFolder() + "/1.wav", kBytesPerSecond / 2);
    // After 按钮1's save, no take of either kind remains in progress.
    QVERIFY(!f.window->state().takeInProgress());

    // With the counter at 60, one tick of 时钟4 is expected to reset it to 1 and reopen the recorder
    // in the monitoring format, 1 ch at 8000 Hz and 8 bit.
    f.window->monitoring().setRestartCounter(60);
    f.form().fireTick(QStringLiteral("时钟4"));
    QCOMPARE(f.window->monitoring().restartCounter(), 1);
    QVERIFY(f.recorder().IsRecording());
    QCOMPARE(f.recorder().Channels(), 1);
    QCOMPARE(f.recorder().SamplesPerSec(), 8000);
    QCOMPARE(f.recorder().BitsPerSample(), 8);
}

void RecordingTest::panelButtonsLeaveTheButton1TakeWhole_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("record") << "按钮录音";
    QTest::newRow("play") << "按钮播放";
    QTest::newRow("stop") << "按钮停止";
}

// A panel button clicked in the middle of a 按钮1 take: the saved take holds
// all of it.
void RecordingTest::panelButtonsLeaveTheButton1TakeWhole()
{
    QFETCH(QString, button);
    test::WindowFixture f;
    f.click(kRecordButton);
    f.feed(500ms);
    // A panel button clicked mid-take must not stop the 按钮1 recorder.
    f.click(button);
    QVERIFY(f.recorder().IsRecording());
    f.feed(500ms);
    f.click(kRecordButton);

    // Both 500 ms halves are kept: 176400 bytes in all.
    verifyTake(f, f.recordFolder() + "/1.wav", kBytesPerSecond);
    QCOMPARE(f.messages, QStringList{});
    QCOMPARE(f.caption(kStatus), kReady);
}

void RecordingTest::countersContinueAcrossRecordings()
{
    test::WindowFixture f;
    ui::Form& form = f.form();
    // Before any take the labels read "0 kb" and "0 s". Once the ticks run they read "1411kb" and
    // "1秒".
    QCOMPARE(f.caption(kSizeLabel), QStringLiteral("0 kb"));
    QCOMPARE(f.caption(kSecondsLabel), QStringLiteral("0 s"));

    f.click(kRecordButton);
    QCOMPARE(f.caption(kRecordButton), kStop);
    QCOMPARE(f.caption(kStatus), QStringLiteral("正在录音中....."));
    // 时钟1 runs every 100 ms, and 时钟2 and 时钟3 every 1000 ms.
    QCOMPARE(form.period(QStringLiteral("时钟1")), 100);
    QCOMPARE(form.period(QStringLiteral("时钟2")), 1000);
    QCOMPARE(form.period(QStringLiteral("时钟3")), 1000);
    QVERIFY(f.window->state().buttonTakeInProgress());
    // Recording: 按钮1 stays as it was, 按钮3 is enabled, the rest disabled.
    QVERIFY(f.enabled(kRecordButton));
    QVERIFY(f.enabled(kStopButton));
    QVERIFY(!f.enabled(kPlayButton));
    QVERIFY(!f.enabled(kStopPlayButton));
    QVERIFY(!f.enabled(kFolderButton));

    form.fireTick(QStringLiteral("时钟2"));
    form.fireTick(QStringLiteral("时钟3"));
    // The labels advance per tick, not per fed byte. 176400 bytes/s is 1411.2 kilobits/s, shown as
    // 1411kb.
    QCOMPARE(f.caption(kSizeLabel), QStringLiteral("1411kb"));
    QCOMPARE(f.caption(kSecondsLabel), QStringLiteral("1秒"));
    f.feed(100ms);
    f.click(kRecordButton);
    // A period of 0 means each timer is stopped.
    QCOMPARE(form.period(QStringLiteral("时钟1")), 0);
    QCOMPARE(form.period(QStringLiteral("时钟2")), 0);
    QCOMPARE(form.period(QStringLiteral("时钟3")), 0);
    verifyStoppedButtons(f);
    // The labels keep their last values after the stop.
    QCOMPARE(f.caption(kSizeLabel), QStringLiteral("1411kb"));

    f.click(kRecordButton);
    // A new take continues from 1411kb and 1秒, so one more tick gives 2 × 1411.2, shown as 2822kb,
    // and 2秒.
    QCOMPARE(f.caption(kSizeLabel), QStringLiteral("1411kb"));
    QCOMPARE(f.caption(kSecondsLabel), QStringLiteral("1秒"));
    form.fireTick(QStringLiteral("时钟2"));
    form.fireTick(QStringLiteral("时钟3"));
    QCOMPARE(f.caption(kSizeLabel), QStringLiteral("2822kb"));
    QCOMPARE(f.caption(kSecondsLabel), QStringLiteral("2秒"));
    f.feed(100ms);
    f.click(kRecordButton);

    // Two takes are saved, numbered in turn, and the counter ends at 2.
    QCOMPARE(f.recordings(), (QStringList{"1.wav", "2.wav"}));
    QCOMPARE(app::readTakeCounterText(), QStringLiteral("2"));
    QCOMPARE(f.messages, QStringList{});
}

void RecordingTest::captionRule_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("开始录音") << kStart;
    QTest::newRow("停止录音") << kStop;
    QTest::newRow("trailing space") << kStart + ' ';
    // A null QString, the empty caption.
    QTest::newRow("empty") << QString();
}

// The caption only shows what the next click does: whatever it reads, a
// click with no take running starts one, and the next one stops it.
void RecordingTest::captionRule()
{
    QFETCH(QString, caption);
    test::WindowFixture f;
    // The caption is overwritten before each click, so only the take state can choose between
    // start and stop.
    f.form().setCaption(kRecordButton, caption);
    f.click(kRecordButton);
    QVERIFY(f.window->state().buttonTakeInProgress());
    QCOMPARE(f.caption(kRecordButton), kStop);
    QCOMPARE(f.caption(kStatus), QStringLiteral("正在录音中....."));
    QVERIFY(f.form().timerActive(QStringLiteral("时钟2")));
    QVERIFY(f.enabled(kStopButton));
    // With the same caption as before the start, this click must still stop the take.
    f.form().setCaption(kRecordButton, caption);
    f.click(kRecordButton);
    QVERIFY(!f.window->state().buttonTakeInProgress());
    QCOMPARE(f.caption(kRecordButton), kStart);
    QCOMPARE(f.caption(kStatus), kReady);
    QCOMPARE(f.messages, QStringList{});
}

SG_QTEST_MAIN(RecordingTest)

} // namespace recording_test

#include "RecordingTest.moc"
