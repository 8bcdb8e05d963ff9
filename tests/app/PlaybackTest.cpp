// Playback of the last recording with 按钮4 and the recordings folder with
// 按钮6, on a sound player that only remembers what it was asked.
#include "QtTestGroup.h"
#include "WavHeader.h"
#include "WindowFixture.h"
#include "app/InputTester.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "platform/audio/SelfListening.h"
#include "platform/shell/SpecialFolders.h"

#include <QApplication>
#include <QTest>

#include <chrono>

namespace playback_test {

using namespace sg;
using namespace std::chrono_literals;

namespace {

const QString kRecordButton = QStringLiteral("按钮1");
const QString kStopButton = QStringLiteral("按钮3");
const QString kPlayButton = QStringLiteral("按钮4");
const QString kFolderButton = QStringLiteral("按钮6");
const QString kStatus = QStringLiteral("透明标签2");
const QString kPlay = QStringLiteral("播放录音");
const QString kStopPlay = QStringLiteral("停录播放");

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

// Hearing yourself as the window sees it: what it was told.
class ToldListening final : public audio::SelfListening {
public:
    audio::ListenStart start(const std::string&) override { return audio::ListenStart::started; }
    void stop() override {}
    bool running() const override { return true; }
    void hold(bool held) override { holds.push_back(held); }
    std::optional<double> latencyMs() override { return std::nullopt; }
    audio::PortError health() const override { return audio::PortError::ok; }

    std::vector<bool> holds;
};

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void playLastRecording_data();
    void playLastRecording();
    void playsTheTakeJustRecorded();
    void hearingYourselfPausesWhileATakePlays();
    void theCaptionDecidesNothing();
    void folderButtonShowsRecordFolder();
};

void PlaybackTest::playLastRecording_data()
{
    QTest::addColumn<QString>("ini");  // "-" for no Record.ini
    QTest::addColumn<QString>("file"); // under the recordings folder
    QTest::addColumn<bool>("plays");
    QTest::newRow("5") << "5"
                       << "5.wav" << true;
    QTest::newRow("05 is used as written") << "05"
                                           << "05.wav" << true;
    QTest::newRow("05 without a file") << "05"
                                       << "05.wav" << false;
    QTest::newRow("no Record.ini") << "-"
                                   << ".wav" << false;
}

// Play stops whatever plays and starts the file; a second click stops it.
void PlaybackTest::playLastRecording()
{
    QFETCH(QString, ini);
    QFETCH(QString, file);
    QFETCH(bool, plays);
    test::WindowFixture f;
    if (ini != "-")
        f.writeIni(QStringLiteral("[config]\nconfig=%1\n").arg(ini));
    const QString path = f.recordFolder() + '/' + file;
    if (plays) {
        // A recording made by the program itself is what plays.
        f.writeIni(QStringLiteral("[config]\nconfig=4\n"));
        f.click(kRecordButton);
        f.feed(100ms);
        f.click(kRecordButton);
        if (file != "5.wav")
            QVERIFY(QFile::rename(f.recordFolder() + "/5.wav", path));
        f.writeIni(QStringLiteral("[config]\nconfig=%1\n").arg(ini));
    }
    QStringList statusAtStop;
    f.sounds.onStop = [&] { statusAtStop.append(f.caption(kStatus)); };

    f.click(kPlayButton);
    QCOMPARE(f.caption(kPlayButton), kStopPlay);
    QCOMPARE(f.caption(kStatus), QStringLiteral("正在播放中....."));
    QCOMPARE(f.sounds.played(), std::vector<std::filesystem::path>{toPath(path)});
    QCOMPARE(f.sounds.accepted().size(), plays ? 1u : 0u);
    QCOMPARE(f.sounds.stopAllCount(), 1);

    f.form().setDisabled(kStopButton, true);
    f.click(kPlayButton);
    QCOMPARE(f.caption(kPlayButton), kPlay);
    QCOMPARE(statusAtStop, (QStringList{QStringLiteral("正在播放中....."), QStringLiteral("停止播放.....")}));
    QCOMPARE(f.caption(kStatus), QStringLiteral("准备就绪....."));
    QCOMPARE(f.sounds.stopAllCount(), 2);
    QCOMPARE(f.sounds.played().size(), 1u);
    // The stop enables 按钮4, 按钮1, 按钮6 and the hidden 按钮3.
    QVERIFY(f.enabled(kPlayButton));
    QVERIFY(f.enabled(kRecordButton));
    QVERIFY(f.enabled(kFolderButton));
    QVERIFY(f.enabled(kStopButton));
    QCOMPARE(f.messages, QStringList{});
}

// Play, stop, play: every play first stops what sounds, and starting never
// waits for that to end.
void PlaybackTest::playsTheTakeJustRecorded()
{
    test::WindowFixture f;
    f.click(kRecordButton);
    f.feed(100ms);
    f.click(kRecordButton);
    f.click(kPlayButton);
    f.click(kPlayButton);
    QCOMPARE(f.caption(kPlayButton), kPlay);
    f.click(kPlayButton);
    const auto take = toPath(f.recordFolder() + "/1.wav");
    QCOMPARE(f.sounds.accepted(), (std::vector<std::filesystem::path>{take, take}));
    QCOMPARE(f.sounds.stopAllCount(), 3);
}

// Hearing yourself goes on during a take, pauses from the play click until
// the take has played out, and goes on again.
void PlaybackTest::hearingYourselfPausesWhileATakePlays()
{
    test::WindowFixture f;
    ToldListening listening;
    f.window->tester().listening = &listening;
    f.click(kRecordButton);
    f.feed(300ms);
    QTest::qWait(250); // display ticks during the take
    f.click(kRecordButton);
    QCOMPARE(listening.holds, std::vector<bool>{});
    f.click(kPlayButton);
    QCOMPARE(listening.holds, std::vector<bool>{true});
    QTest::qWait(250);
    QCOMPARE(listening.holds, std::vector<bool>{true});
    f.sounds.playedOut();
    // After a take the display rests and 时钟4's ticks look.
    f.form().fireTick("时钟4");
    QCOMPARE(listening.holds, (std::vector<bool>{true, false}));
    f.window->tester().listening = nullptr;
}

// The caption only shows what the next click does: whatever it reads, the
// first click plays and the second stops.
void PlaybackTest::theCaptionDecidesNothing()
{
    test::WindowFixture f;
    f.form().setCaption(kPlayButton, kPlay + ' ');
    f.click(kPlayButton);
    QCOMPARE(f.caption(kPlayButton), QStringLiteral("停录播放"));
    QCOMPARE(f.sounds.played().size(), 1u);
    f.form().setCaption(kPlayButton, kPlay);
    f.click(kPlayButton);
    QCOMPARE(f.caption(kPlayButton), kPlay);
    QCOMPARE(f.caption(kStatus), QStringLiteral("准备就绪....."));
    QCOMPARE(f.sounds.played().size(), 1u);
    QCOMPARE(f.sounds.stopAllCount(), 2);
}

// The desktop's Record folder, whether it exists or not; nothing is created.
void PlaybackTest::folderButtonShowsRecordFolder()
{
    test::WindowFixture f;
    f.click(kFolderButton);
    QCOMPARE(f.openedFolders, QStringList{f.homePath() + "/Desktop/Record"});
    QVERIFY(!QFileInfo::exists(f.recordFolder()));
}

SG_QTEST_MAIN(PlaybackTest)

} // namespace playback_test

#include "PlaybackTest.moc"
