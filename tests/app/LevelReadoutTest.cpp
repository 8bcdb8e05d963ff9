// The tooltip of 画板1, offscreen on the simulated input: its figures for a
// tone at -6 dBFS, silence and a clipped square; the text shown on hovering
// and renewed on the display tick while it is up, and after a take while the
// display rests; and no input at all.
#include "InputTestKit.h"
#include "QtTestGroup.h"
#include "app/Handlers.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QToolTip>

Q_DECLARE_METATYPE(sg::audio::SignalSource)

namespace level_readout_test {

using namespace sg;

namespace {

const QString kDisplayTimer = QStringLiteral("时钟1");
const QString kRestartTimer = QStringLiteral("时钟4");

// Two seconds of the signal, at the display's cadence: a tick of `timer`
// after each 100 ms, once the level monitor stored the two parts of a block
// that are in by then at least. More than the readout's second, so what came
// before has gone out of it.
void feedAndTick(test::WindowFixture& fixture, const QString& timer = kDisplayTimer)
{
    for (int i = 0; i < 20; ++i) {
        const std::uint64_t before = fixture.window->levelMonitor().PartsStored();
        fixture.feed(std::chrono::milliseconds(100));
        QElapsedTimer waited;
        waited.start();
        while (fixture.window->levelMonitor().PartsStored() < before + 2 && waited.elapsed() < 20000)
            QThread::msleep(1);
        fixture.form().fireTick(timer);
    }
}

double figure(const QString& text, const QString& label)
{
    const QRegularExpression pattern(label + QStringLiteral("：(-?[0-9.]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 999.0;
}

QString line(const QString& text, const QString& label)
{
    for (const QString& each : text.split(QLatin1Char('\n')))
        if (each.startsWith(label))
            return each;
    return {};
}

class LevelReadoutTest : public QObject {
    Q_OBJECT

private slots:
    void figuresOfTheLastSecond_data()
    {
        QTest::addColumn<audio::SignalSource>("signal");
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("rms");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QStringList>("causes"); // how each "原因：" line begins
        // The square heard first is out of the last second, but its peaks are
        // still in the last ten, where the level is judged: too loud.
        QTest::newRow("tone at -6 dBFS") << audio::SignalSource::sine(1000.0, 0.5) << -6.0 << -9.0 << false
                                         << QStringLiteral("有信号") << QStringList{QStringLiteral("原因：电平太响")};
        QTest::newRow("silence") << audio::SignalSource::silence() << -120.0 << -120.0 << false
                                 << QStringLiteral("无声音")
                                 << QStringList{QStringLiteral("原因：无声音，未找到其他原因")};
        QTest::newRow("clipped square") << audio::SignalSource::square(100.0, 1.0) << 0.0 << 0.0 << true
                                        << QStringLiteral("削波") << QStringList{QStringLiteral("原因：削波")};
        QTest::newRow("mains hum") << audio::SignalSource::sine(50.0, 0.5) << -6.0 << -9.0 << false
                                   << QStringLiteral("有信号")
                                   << QStringList{QStringLiteral("原因：50 Hz 交流声"),
                                                  QStringLiteral("原因：电平太响")};
    }

    void figuresOfTheLastSecond()
    {
        QFETCH(audio::SignalSource, signal);
        QFETCH(double, peak);
        QFETCH(double, rms);
        QFETCH(bool, clipped);
        QFETCH(QString, verdict);
        QFETCH(QStringList, causes);
        test::WindowFixture fixture;
        // What was heard before goes out of the readout within its second.
        fixture.input.setSignal(audio::SignalSource::square(50.0, 1.0));
        feedAndTick(fixture);
        fixture.input.setSignal(signal);
        feedAndTick(fixture);

        const QString text = app::levelReadoutText(*fixture.window);
        QCOMPARE(line(text, QStringLiteral("输入：")), QStringLiteral("输入：Simulated input 0"));
        QCOMPARE(line(text, QStringLiteral("格式：")), QStringLiteral("格式：1 声道，11025 Hz，16 位"));
        QVERIFY2(std::abs(figure(text, QStringLiteral("峰值")) - peak) <= 0.15, qPrintable(text));
        QVERIFY2(std::abs(figure(text, QStringLiteral("有效值")) - rms) <= 0.15, qPrintable(text));
        QCOMPARE(figure(text, QStringLiteral("削波")) > 0, clipped);
        QCOMPARE(line(text, QStringLiteral("判断：")), QStringLiteral("判断：") + verdict);
        const QStringList shown = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^原因：")));
        QVERIFY2(shown.size() == causes.size(), qPrintable(text));
        for (int i = 0; i < causes.size(); ++i)
            QVERIFY2(shown[i].startsWith(causes[i]), qPrintable(text));
    }

    void hoverShowsTheReadoutAndTicksRenewIt()
    {
        test::WindowFixture fixture;
        fixture.input.setSignal(audio::SignalSource::sine(1000.0, 0.5));
        feedAndTick(fixture);
        ui::Canvas* canvas = fixture.form().canvas(QStringLiteral("画板1"));
        const QPoint inside(30, 30);
        QHelpEvent hover(QEvent::ToolTip, inside, canvas->mapToGlobal(inside));
        QApplication::sendEvent(canvas, &hover);
        QVERIFY(canvas->toolTipShown());
        QCOMPARE(QToolTip::text(), app::levelReadoutText(*fixture.window));
        QVERIFY(QToolTip::text().contains(QStringLiteral("有信号")));

        fixture.input.setSignal(audio::SignalSource::silence());
        feedAndTick(fixture);
        QVERIFY2(QToolTip::text().contains(QStringLiteral("判断：无声音")), qPrintable(QToolTip::text()));
        QToolTip::hideText();
    }

    // After a take the picture rests until the next restart, but the level
    // monitor still listens: the readout follows it on the 时钟4 ticks.
    void readoutFollowsTheInputWhileTheDisplayRests()
    {
        test::WindowFixture fixture;
        fixture.input.setSignal(audio::SignalSource::sine(1000.0, 0.5));
        fixture.click(QStringLiteral("按钮1"));
        feedAndTick(fixture);
        fixture.click(QStringLiteral("按钮1"));
        QCOMPARE(fixture.form().period(kDisplayTimer), 0);

        feedAndTick(fixture, kRestartTimer);
        ui::Canvas* canvas = fixture.form().canvas(QStringLiteral("画板1"));
        const QPoint inside(30, 30);
        QHelpEvent hover(QEvent::ToolTip, inside, canvas->mapToGlobal(inside));
        QApplication::sendEvent(canvas, &hover);
        QVERIFY2(QToolTip::text().contains(QStringLiteral("判断：有信号")), qPrintable(QToolTip::text()));

        fixture.input.setSignal(audio::SignalSource::silence());
        feedAndTick(fixture, kRestartTimer);
        QVERIFY2(QToolTip::text().contains(QStringLiteral("判断：无声音")), qPrintable(QToolTip::text()));
        QToolTip::hideText();
    }

    void noInputSaysSo()
    {
        audio::SimulatedWaveIn none;
        none.setDeviceCount(0);
        test::WindowFixture fixture({.system = &none});
        for (int i = 0; i < 3; ++i)
            fixture.form().fireTick(kDisplayTimer);
        const QString text = app::levelReadoutText(*fixture.window);
        QCOMPARE(line(text, QStringLiteral("输入：")), QStringLiteral("输入：（无）"));
        QCOMPARE(line(text, QStringLiteral("判断：")), QStringLiteral("判断：无输入"));
    }
};

} // namespace

SG_QTEST_MAIN(LevelReadoutTest)

} // namespace level_readout_test

#include "LevelReadoutTest.moc"
