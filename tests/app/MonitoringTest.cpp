// Live monitoring and the waveform picture, offscreen on the simulated input:
// the bar arithmetic, exact pixels of 画板1 for chosen input blocks, and the
// start and the 60-tick restart of monitoring. Over 400 lines: the exact
// pixel tables and the restart rows share one fixture and its drawing helpers.
#include "MonitorTestSupport.h"
#include "QtTestGroup.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "app/WaveformMath.h"
#include "monitor/WaveInForm.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "platform/shell/SpecialFolders.h"
#include "platform/ui/Canvas.h"
#include "record/WaveRecord.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace monitoring_test {

using namespace sg;

namespace {

const QString kDrawing = QStringLiteral("画板");
const QString kShown = QStringLiteral("画板1");
const QString kDisplayTimer = QStringLiteral("时钟1");
const QString kRestartTimer = QStringLiteral("时钟4");
const QString kDeleteLabel = QStringLiteral("标签8");
const QString kStopButton = QStringLiteral("按钮3");

constexpr int kCentre = 76;
constexpr int kBlock = monitor::WaveInForm::kSampleCount;

using Block = std::vector<std::int16_t>;

// The window on a simulated input, monitoring once shown, in the home the
// test case keeps for all its windows. 时钟4 is stopped so that only the
// ticks a test fires count.
struct Fixture : test::WindowFixture {
    explicit Fixture(unsigned devices = 1) : WindowFixture({.devices = devices, .ownHome = false}) {}

    bool feedBlock(const Block& block) { return monitor::test::pushUntilStored(input, window->levelMonitor(), block); }

    // Runs the restart cycle's tick that crosses the 60-tick mark.
    void tickPastSixty()
    {
        window->monitoring().setRestartCounter(60);
        form().fireTick(kRestartTimer);
    }
};

// Rows of column `x` that are not black; every one of them must be green.
QList<int> litRows(const ui::Canvas& canvas, int x)
{
    QList<int> rows;
    for (int y = 0; y < canvas.height(); ++y) {
        const ui::Colour colour = canvas.pixel(x, y);
        if (colour == ui::kBlack)
            continue;
        if (colour != ui::kGreen)
            return {-1000 - y}; // a stray colour shows up in the comparison
        rows.append(y);
    }
    return rows;
}

// The centre line plus the rows a bar from `top` to `bottom` (excluded)
// covers on the 152-row canvas; no bar when they are equal.
QList<int> expectedRows(int top = 0, int bottom = 0)
{
    QList<int> rows;
    for (int y = 0; y < 152; ++y) {
        if (y == kCentre || (y >= top && y < bottom))
            rows.append(y);
    }
    return rows;
}

Block silence()
{
    return Block(kBlock, 0);
}

QString fixedCounterFile()
{
    return shell::fixedCounterFile();
}

void writeFixedCounter(const QByteArray& contents)
{
    const QString path = fixedCounterFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

bool hidden(ui::Form& form, const QString& name)
{
    return form.widget(name)->isHidden();
}

bool enabled(ui::Form& form, const QString& name)
{
    return form.widget(name)->isEnabled();
}

} // namespace

class MonitoringTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void barArithmetic_data();
    void barArithmetic();
    void waveformColumn_data();
    void waveformColumn();
    void fullScaleBlockBarsEveryColumnButTheFirst();
    void notRecordingShowsOnlyTheCentreLine();
    void canvasWiderThanTheBlock();
    void canvasTooLowForACentreRow_data();
    void canvasTooLowForACentreRow();

    void startOfMonitoring();
    void restartOnTheSixtiethTickInOrder();
    void restartTakeCounter_data();
    void restartTakeCounter();
    void restartWaitsForRecording_data();
    void restartWaitsForRecording();
    void tickDuringTheWaitStartsNoSecondRestart();

private:
    std::optional<test::ScopedTestHome> home_;
};

void MonitoringTest::initTestCase()
{
    home_.emplace();
    QVERIFY(fixedCounterFile().startsWith(QString::fromStdString((*home_ / ".local/share/").string())));
}

void MonitoringTest::init()
{
    QFile::remove(fixedCounterFile());
}

// --- the bar arithmetic ------------------------------------------------------

void MonitoringTest::barArithmetic_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::newRow("-607: no bar") << -607 << 152 << false << 0 << 0;
    QTest::newRow("-608: smallest bar") << -608 << 152 << true << 74 << 78;
    QTest::newRow("-1000") << -1000 << 152 << true << 73 << 79;
    QTest::newRow("-5000") << -5000 << 152 << true << 59 << 93;
    QTest::newRow("-32768: beyond the canvas") << -32768 << 152 << true << -37 << 189;
    QTest::newRow("-1") << -1 << 152 << false << 0 << 0;
    QTest::newRow("0") << 0 << 152 << false << 0 << 0;
    QTest::newRow("32767: positive never draws") << 32767 << 152 << false << 0 << 0;
    QTest::newRow("taller canvas, -608 too small") << -608 << 600 << false << 0 << 0;
    QTest::newRow("taller canvas, -32768") << -32768 << 600 << true << 293 << 307;
    QTest::newRow("2 rows: centre row 1") << -32768 << 2 << true << 1 - 655360 << 1 + 655360;
    QTest::newRow("1 row: no centre row to scale by") << -32768 << 1 << false << 0 << 0;
    QTest::newRow("0 rows") << -32768 << 0 << false << 0 << 0;
}

void MonitoringTest::barArithmetic()
{
    QFETCH(int, sample);
    QFETCH(int, height);
    QFETCH(bool, drawn);
    QFETCH(int, top);
    QFETCH(int, bottom);
    const std::optional<app::WaveformBar> bar = app::waveformBar(sample, height);
    QCOMPARE(bar.has_value(), drawn);
    if (drawn)
        QCOMPARE(*bar, (app::WaveformBar{top, bottom}));
}

// --- the picture on 画板1 ---------------------------------------------------

void MonitoringTest::waveformColumn_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("top"); // rows top .. bottom - 1 lit, besides the centre line
    QTest::addColumn<int>("bottom");
    QTest::newRow("-607") << -607 << 0 << 0;
    QTest::newRow("-608") << -608 << 74 << 78;
    QTest::newRow("-1000") << -1000 << 73 << 79;
    QTest::newRow("-5000") << -5000 << 59 << 93;
    QTest::newRow("-32768") << -32768 << 0 << 152;
    QTest::newRow("32767") << 32767 << 0 << 0;
    QTest::newRow("608") << 608 << 0 << 0;
}

void MonitoringTest::waveformColumn()
{
    QFETCH(int, sample);
    QFETCH(int, top);
    QFETCH(int, bottom);
    Fixture f;
    QVERIFY(f.recorder().IsRecording());
    // The sample in the first column that can draw, in the middle and in the
    // last visible one; silence around them.
    const QList<int> columns{1, 200, 489};
    Block block = silence();
    for (const int column : columns)
        block[static_cast<std::size_t>(column - 1)] = static_cast<std::int16_t>(sample);
    QVERIFY(f.feedBlock(block));
    f.form().fireTick(kDisplayTimer);

    const ui::Canvas& shown = f.canvas(kShown);
    for (const int column : columns)
        QCOMPARE(litRows(shown, column), expectedRows(top, bottom));
    for (const int quiet : {0, 2, 199, 201, 488})
        QCOMPARE(litRows(shown, quiet), expectedRows());
}

void MonitoringTest::fullScaleBlockBarsEveryColumnButTheFirst()
{
    Fixture f;
    QVERIFY(f.feedBlock(Block(kBlock, -32768)));
    f.form().fireTick(kDisplayTimer);
    const ui::Canvas& shown = f.canvas(kShown);
    QCOMPARE(litRows(shown, 0), expectedRows());
    for (int column = 1; column < 490; ++column)
        QCOMPARE(litRows(shown, column), expectedRows(0, 152));
    // The hidden canvas holds the same picture.
    QCOMPARE(f.canvas(kDrawing).backBuffer(), shown.backBuffer());
}

void MonitoringTest::notRecordingShowsOnlyTheCentreLine()
{
    Fixture f;
    QVERIFY(f.feedBlock(Block(kBlock, -5000)));
    f.form().fireTick(kDisplayTimer);
    QCOMPARE(litRows(f.canvas(kShown), 100), expectedRows(59, 93));

    QVERIFY(f.recorder().StopRecording());
    QVERIFY(!f.recorder().IsRecording());
    QVERIFY(monitor::test::readStore(f.window->levelMonitor()) == Block(kBlock, -5000));
    f.form().fireTick(kDisplayTimer);
    for (int column = 0; column < 490; ++column)
        QCOMPARE(litRows(f.canvas(kShown), column), expectedRows());
}

void MonitoringTest::canvasWiderThanTheBlock()
{
    Fixture f;
    f.form().widget(kDrawing)->resize(2100, 152);
    QCOMPARE(f.form().width(kDrawing), 2100);
    QVERIFY(f.feedBlock(Block(kBlock, -32768)));
    f.form().fireTick(kDisplayTimer);
    const ui::Canvas& drawing = f.canvas(kDrawing);
    QCOMPARE(litRows(drawing, 2048), expectedRows(0, 152));
    // No sample for these columns: only the centre line.
    for (const int column : {2049, 2050, 2099})
        QCOMPARE(litRows(drawing, column), expectedRows());
    QCOMPARE(litRows(f.canvas(kShown), 489), expectedRows(0, 152));
}

void MonitoringTest::canvasTooLowForACentreRow_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("1 row") << 1;
    QTest::newRow("0 rows") << 0;
}

void MonitoringTest::canvasTooLowForACentreRow()
{
    QFETCH(int, height);
    Fixture f;
    f.form().widget(kDrawing)->resize(490, height);
    QCOMPARE(f.form().height(kDrawing), height);
    QVERIFY(f.feedBlock(Block(kBlock, -32768)));
    f.form().fireTick(kDisplayTimer); // no division by zero
    // Only the centre line, in row 0, where there is a row at all.
    for (int column = 0; column < 490; ++column)
        QCOMPARE(litRows(f.canvas(kDrawing), column), height > 0 ? QList<int>{0} : QList<int>{});
}

// --- start and restart --------------------------------------------------------

void MonitoringTest::startOfMonitoring()
{
    Fixture f;
    QVERIFY(hidden(f.form(), kDeleteLabel));
    QVERIFY(!enabled(f.form(), kStopButton));
    QVERIFY(f.recorder().IsRecording());
    QCOMPARE(f.recorder().Channels(), 1);
    QCOMPARE(f.recorder().SamplesPerSec(), 8000);
    QCOMPARE(f.recorder().BitsPerSample(), 8);
    QCOMPARE(f.input.openPortCount(), 2u); // recorder and level monitor
    QCOMPARE(f.form().period(kDisplayTimer), 100);
    QVERIFY(f.form().timerActive(kDisplayTimer));
    QCOMPARE(f.window->monitoring().restartCounter(), 1);
    // 时钟1 draws by itself: a bar appears without a tick fired by hand.
    QVERIFY(f.feedBlock(Block(kBlock, -1000)));
    QTRY_COMPARE(litRows(f.canvas(kShown), 300), expectedRows(73, 79));
}

void MonitoringTest::restartOnTheSixtiethTickInOrder()
{
    writeFixedCounter("[config]\nconfig=7\n");
    // The recorder stopped, as after a recording: nothing is captured for the
    // display until the restart starts the recorder again.
    Fixture f;
    QVERIFY(f.recorder().StopRecording());
    QVERIFY(!f.recorder().IsRecording());
    QCOMPARE(f.input.openPortCount(), 2u);
    ui::Form& form = f.form();
    form.setVisible(kDeleteLabel, true);
    form.setDisabled(kStopButton, false);
    form.setPeriod(kDisplayTimer, 0);
    f.window->state().takeCounter = 42;

    for (int tick = 2; tick <= 60; ++tick)
        form.fireTick(kRestartTimer);
    QCOMPARE(f.window->monitoring().restartCounter(), 60);
    QCOMPARE(f.window->state().takeCounter, 42); // not yet
    QVERIFY(!hidden(form, kDeleteLabel));

    // What the restart has done when its wait lets other handlers run.
    struct {
        bool ran = false;
        bool labelHidden = false;
        int takeCounter = 0;
        bool stopEnabled = true;
        QString style;
        bool recording = false;
        int channels = 0, rate = 0, bits = 0;
        unsigned ports = 0;
        int displayPeriod = -1;
        int restartCounter = 0;
        bool running = false;
    } during;
    QObject context;
    QTimer::singleShot(50, &context, [&] {
        during.ran = true;
        during.labelHidden = hidden(form, kDeleteLabel);
        during.takeCounter = f.window->state().takeCounter;
        during.stopEnabled = enabled(form, kStopButton);
        during.style = QApplication::style()->name();
        during.recording = f.recorder().IsRecording();
        during.channels = f.recorder().Channels();
        during.rate = f.recorder().SamplesPerSec();
        during.bits = f.recorder().BitsPerSample();
        during.ports = f.input.openPortCount();
        during.displayPeriod = form.period(kDisplayTimer);
        during.restartCounter = f.window->monitoring().restartCounter();
        during.running = f.window->monitoring().running();
    });
    QElapsedTimer lasted;
    lasted.start();
    form.fireTick(kRestartTimer); // the 60th since monitoring started
    QVERIFY(lasted.elapsed() >= 300);

    QVERIFY(during.ran);
    QVERIFY(during.labelHidden);
    QCOMPARE(during.takeCounter, 7);
    QVERIFY(!during.stopEnabled);
    QCOMPARE(during.style.toLower(), QStringLiteral("fusion"));
    QVERIFY(during.recording);
    QCOMPARE(during.channels, 1);
    QCOMPARE(during.rate, 8000);
    QCOMPARE(during.bits, 8);
    QCOMPARE(during.ports, 2u);
    QCOMPARE(during.displayPeriod, 0); // set only after the wait
    QCOMPARE(during.restartCounter, 61);
    QVERIFY(during.running);

    QCOMPARE(form.period(kDisplayTimer), 100);
    QCOMPARE(f.window->monitoring().restartCounter(), 1);
    QVERIFY(!f.window->monitoring().running());
    // Capturing again: the display moves.
    QVERIFY(f.feedBlock(Block(kBlock, -608)));
    form.fireTick(kDisplayTimer);
    QCOMPARE(litRows(f.canvas(kShown), 1), expectedRows(74, 78));
}

void MonitoringTest::restartTakeCounter_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("takeCounter");
    QTest::newRow("missing file") << false << QByteArray() << 0;
    QTest::newRow("7") << true << QByteArray("[config]\nconfig=7\n") << 7;
    QTest::newRow("leading number of a real") << true << QByteArray("[config]\nconfig=-3.9 takes\n") << -3;
    QTest::newRow("full-width digits") << true << QByteArray("[config]\nconfig=\xef\xbc\x91\xef\xbc\x92\n") << 12;
    QTest::newRow("no such key") << true << QByteArray("[config]\nother=5\n") << 0;
    QTest::newRow("not a number") << true << QByteArray("[config]\nconfig=seven\n") << 0;
}

void MonitoringTest::restartTakeCounter()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, contents);
    QFETCH(int, takeCounter);
    if (fileExists)
        writeFixedCounter(contents);
    Fixture f;
    f.window->state().takeCounter = 42;
    f.tickPastSixty();
    QCOMPARE(f.window->monitoring().restartCounter(), 1);
    QCOMPARE(f.window->state().takeCounter, takeCounter);
}

void MonitoringTest::restartWaitsForRecording_data()
{
    QTest::addColumn<bool>("panel");
    QTest::newRow("recording of 按钮1") << false;
    QTest::newRow("recording of the panel") << true;
}

void MonitoringTest::restartWaitsForRecording()
{
    QFETCH(bool, panel);
    writeFixedCounter("[config]\nconfig=7\n");
    Fixture f;
    // A recording in the recording format, with some of its take captured.
    QVERIFY(f.recorder().SetRecordFormat(2, 44100, 16));
    QVERIFY(f.recorder().StartRecording());
    if (panel)
        f.window->state().panelTakeStarted(true);
    else
        f.window->state().buttonTakeBegins();
    f.window->state().takeCounter = 5;
    f.input.pushSamples(silence());
    const std::uint64_t frames = f.recorder().TakeFrames();
    QVERIFY(frames > 0);

    f.tickPastSixty();
    f.form().fireTick(kRestartTimer);
    f.form().fireTick(kRestartTimer);
    f.window->monitoring().restart(app::RestartReason::periodic); // asked for directly: refused as well
    QCOMPARE(f.window->monitoring().restartCounter(), 63);        // keeps counting
    QVERIFY(f.recorder().IsRecording());
    QCOMPARE(f.recorder().Channels(), 2);
    QCOMPARE(f.recorder().TakeFrames(), frames);
    QCOMPARE(f.window->state().takeCounter, 5);

    // The recording ends (its stop saves the take); the next tick restarts.
    QVERIFY(f.recorder().StopRecording());
    if (!panel) // the panel's take ends with the capture
        f.window->state().buttonTakeEnds();
    f.form().fireTick(kRestartTimer);
    QCOMPARE(f.window->monitoring().restartCounter(), 1);
    QCOMPARE(f.window->state().takeCounter, 7);
    QVERIFY(f.recorder().IsRecording());
    QCOMPARE(f.recorder().Channels(), 1);
    QCOMPARE(f.recorder().SamplesPerSec(), 8000);
    QCOMPARE(f.recorder().BitsPerSample(), 8);
}

void MonitoringTest::tickDuringTheWaitStartsNoSecondRestart()
{
    writeFixedCounter("[config]\nconfig=7\n");
    Fixture f;
    ui::Form& form = f.form();
    form.setPeriod(kDisplayTimer, 0);

    struct {
        bool ran = false;
        int restartCounter = 0;
        int takeCounter = 0;
        int displayPeriod = -1;
    } nested;
    QObject context;
    QTimer::singleShot(50, &context, [&] {
        nested.ran = true;
        // A second restart would read this and set 时钟1 before returning.
        writeFixedCounter("[config]\nconfig=9\n");
        form.fireTick(kRestartTimer);
        nested.restartCounter = f.window->monitoring().restartCounter();
        nested.takeCounter = f.window->state().takeCounter;
        nested.displayPeriod = form.period(kDisplayTimer);
    });
    f.tickPastSixty();

    QVERIFY(nested.ran);
    QCOMPARE(nested.restartCounter, 62); // the tick still counts
    QCOMPARE(nested.takeCounter, 7);
    QCOMPARE(nested.displayPeriod, 0);
    QCOMPARE(f.window->state().takeCounter, 7);
    QCOMPARE(f.window->monitoring().restartCounter(), 1);
    QCOMPARE(form.period(kDisplayTimer), 100);
    QVERIFY(!f.window->monitoring().running());
}

SG_QTEST_MAIN(MonitoringTest)

} // namespace monitoring_test

#include "MonitoringTest.moc"
