// The window's shared state as a table: what 录音1 was started for and
// where 录音1 itself stands decide whether a take runs (the monitoring
// restart must leave it alone) and whether monitoring found no input.
#include "app/WindowState.h"
#include "QtTestGroup.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "record/WaveRecord.h"

#include <QTest>

namespace window_state_test {

using namespace sg;
using record::RecordState;

namespace {

enum class Use { monitoring, buttonTake, panelTake };

// Brings `recorder` on `input` into `state` by its commands and faults.
void enter(record::WaveRecord& recorder, audio::SimulatedWaveIn& input, RecordState state)
{
    switch (state) {
    case RecordState::Idle: return;
    case RecordState::StartFailed:
        input.setRefuseOpen(true);
        QVERIFY(!recorder.StartRecording());
        input.setRefuseOpen(false);
        return;
    default: QVERIFY(recorder.StartRecording());
    }
    if (state == RecordState::Paused)
        QVERIFY(recorder.PauseRecording());
    if (state == RecordState::Stopped)
        QVERIFY(recorder.StopRecording());
    if (state == RecordState::InputLost)
        input.loseDevice();
}

} // namespace
} // namespace window_state_test

Q_DECLARE_METATYPE(window_state_test::Use)
Q_DECLARE_METATYPE(sg::record::RecordState)

namespace window_state_test {

class WindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void derivedFromTheRecorder_data()
    {
        QTest::addColumn<Use>("use");
        QTest::addColumn<RecordState>("recorder");
        QTest::addColumn<bool>("panelTake");   // panelTakeInProgress
        QTest::addColumn<bool>("take");        // takeInProgress
        QTest::addColumn<bool>("unavailable"); // monitoringUnavailable
        const RecordState states[] = {RecordState::Idle,    RecordState::Capturing,   RecordState::Paused,
                                      RecordState::Stopped, RecordState::StartFailed, RecordState::InputLost};
        for (const RecordState s : states) {
            const bool capturing = s == RecordState::Capturing || s == RecordState::Paused;
            const char* name = record::StateName(s);
            QTest::addRow("monitoring, %s", name)
                << Use::monitoring << s << false << false << (s == RecordState::StartFailed);
            // From the click through the save, whatever 录音1 does.
            QTest::addRow("按钮1's take, %s", name) << Use::buttonTake << s << false << true << false;
            // For as long as 录音1 captures or is paused.
            QTest::addRow("the panel's take, %s", name) << Use::panelTake << s << capturing << capturing << false;
        }
    }

    void derivedFromTheRecorder()
    {
        QFETCH(Use, use);
        QFETCH(RecordState, recorder);
        QFETCH(bool, panelTake);
        QFETCH(bool, take);
        QFETCH(bool, unavailable);
        audio::SimulatedWaveIn input;
        record::WaveRecord component(input);
        app::WindowState state(component);
        if (use == Use::buttonTake)
            state.buttonTakeBegins();
        enter(component, input, recorder);
        QCOMPARE(component.State(), recorder);
        if (use == Use::panelTake)
            state.panelTakeStarted(true);
        QCOMPARE(state.buttonTakeInProgress(), use == Use::buttonTake);
        QCOMPARE(state.panelTakeInProgress(), panelTake);
        QCOMPARE(state.takeInProgress(), take);
        QCOMPARE(state.monitoringUnavailable(), unavailable);
    }
};

SG_QTEST_GUILESS_MAIN(WindowStateTest)

} // namespace window_state_test

#include "WindowStateTest.moc"
