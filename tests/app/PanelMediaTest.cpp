// A double-click on an item of the panel's file list plays the file through
// the media player component into the test server's sink, where the tone is
// captured back. Needs the test PulseAudio server (SONGGUO_TEST_PULSE).
#include "ChildProcess.h"
#include "PanelActions.h"
#include "QtTestGroup.h"
#include "ToneCapture.h"
#include "WindowFixture.h"

#include "platform/shell/MediaPlay.h"

#include <QListWidget>
#include <QTest>

#include <chrono>

namespace panel_media_test {

using namespace sg;
using namespace std::chrono_literals;

class PanelMediaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void doubleClickPlaysTheFile_data();
    void doubleClickPlaysTheFile();
};

void PanelMediaTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_PULSE"))
        QSKIP("needs the test PulseAudio server (SONGGUO_TEST_PULSE)");
}

void PanelMediaTest::doubleClickPlaysTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("wav") << "tone.wav";
    QTest::newRow("ogg") << "tone.ogg";
}

void PanelMediaTest::doubleClickPlaysTheFile()
{
    QFETCH(QString, file);
    test::WindowFixture fixture({.show = false});
    const QString path = fixture.homeFile(file);
    // One second of 1 kHz, stereo, 44100 Hz.
    QCOMPARE(sg::test::runProgram({"sox", "-n", "-r", "44100", "-c", "2", path.toStdString(), "synth", "1", "sine",
                                   "1000", "gain", "-6"})
                 .exitCode,
             0);

    test::ToneCapture capture;
    QVERIFY2(capture.ok(), capture.error().c_str());
    QVERIFY(capture.waitUntilSteady(5s));

    ui::Form& form = fixture.window->form();
    form.window()->show();
    form.addItem("列表框1", path);
    auto& list = *static_cast<QListWidget*>(form.widget("列表框1"));
    list.setCurrentRow(0);
    test::doubleClick(*list.viewport(), list.visualItemRect(list.item(0)).center());

    shell::MediaPlay& player = fixture.window->mediaPlayer();
    QCOMPARE(player.FileName(), path);
    QTRY_VERIFY_WITH_TIMEOUT(player.IsPlaying(), 2000);
    // Until the tone has played; the limit only guards a hang.
    QTRY_VERIFY_WITH_TIMEOUT(!player.IsPlaying(), 5000);
    // The sink's last pieces reach the capture a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(test::ToneCapture::toneBlocks(capture.samples(), 1000) >= 5, 2000);
    capture.stop();
    const int blocks = test::ToneCapture::toneBlocks(capture.samples(), 1000);
    qInfo("%d blocks of 100 ms carried the 1 kHz tone", blocks);
    QVERIFY2(blocks >= 5, qPrintable(QString("only %1 tone blocks").arg(blocks)));
}

SG_QTEST_MAIN(PanelMediaTest)

} // namespace panel_media_test

#include "PanelMediaTest.moc"
