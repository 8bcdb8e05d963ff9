// The monitoring controller's table: one named row per state and command,
// and whether the picture draws in each state.
#include "app/MonitoringState.h"
#include "QtTestGroup.h"

#include <QTest>

#include <iterator>

// Registers the state and command enums as Qt meta-types, which QTest::addColumn and QFETCH need
// in order to carry them as columns of the data-driven test.
Q_DECLARE_METATYPE(sg::app::MonitoringState)
Q_DECLARE_METATYPE(sg::app::MonitoringCommand)

namespace monitoring_state_test {

using namespace sg::app;

namespace {

using enum MonitoringState;
using Command = MonitoringCommand;

// One expected transition: applying command in state from must give state to, and why says in
// words why that row holds.
struct Row {
    MonitoringState from;
    Command command;
    MonitoringState to;
    const char* why;
};

// Twenty rows, four states times five commands. tableIsWhole checks that every pair appears, so a
// new state or command needs new rows here and larger counts there.
const Row kTable[] = {
    {off, Command::restartBegins, starting, "the window's first start, or a restart after a take"},
    {off, Command::restartEnds, off, "no restart runs"},
    {off, Command::captureStarted, followingTake, "a take starts while the picture rests"},
    {off, Command::pictureStops, off, "it rests already"},
    {off, Command::pictureResumes, followingTake, "the panel's take resumes"},
    {starting, Command::restartBegins, starting, "never a restart inside a restart"},
    {starting, Command::restartEnds, on, "the capture runs"},
    {starting, Command::captureStarted, starting, "a take clicked during the settle wait: the restart ends first"},
    {starting, Command::pictureStops, starting, "the picture comes back when the restart ends"},
    {starting, Command::pictureResumes, starting, "the picture comes back when the restart ends"},
    {on, Command::restartBegins, starting, "the periodic restart, a new input"},
    {on, Command::restartEnds, on, "no restart runs"},
    {on, Command::captureStarted, followingTake, "按钮1's take takes 录音1 over"},
    {on, Command::pictureStops, off, "the panel froze the picture"},
    {on, Command::pictureResumes, on, "按钮播放 on the monitoring capture"},
    {followingTake, Command::restartBegins, starting, "a take that could not start, or lost its input, has ended"},
    {followingTake, Command::restartEnds, followingTake, "no restart runs"},
    {followingTake, Command::captureStarted, followingTake, "the panel started afresh"},
    {followingTake, Command::pictureStops, off, "the take stopped or paused"},
    {followingTake, Command::pictureResumes, followingTake, "it draws already"},
};

// Gives row names and failure messages a readable command; "?" is returned only for a value
// outside the five enumerators, such as an out-of-range int cast to Command.
const char* commandName(Command command)
{
    switch (command) {
    case Command::restartBegins: return "restartBegins";
    case Command::restartEnds: return "restartEnds";
    case Command::captureStarted: return "captureStarted";
    case Command::pictureStops: return "pictureStops";
    case Command::pictureResumes: return "pictureResumes";
    }
    return "?";
}

} // namespace

class MonitoringStateTest : public QObject {
    Q_OBJECT

private slots:
    void transitions_data()
    {
        QTest::addColumn<MonitoringState>("from");
        QTest::addColumn<MonitoringCommand>("command");
        QTest::addColumn<MonitoringState>("to");
        // Each row is named from its command and starting state, for example "restartEnds in
        // starting", so a failing case names its pair.
        for (const Row& row : kTable)
            QTest::addRow("%s in %s", commandName(row.command), MonitoringStateName(row.from))
                << row.from << row.command << row.to;
    }

    void transitions()
    {
        QFETCH(MonitoringState, from);
        QFETCH(MonitoringCommand, command);
        QFETCH(MonitoringState, to);
        // Compares names rather than raw enum values, so a failure prints both states readably.
        QCOMPARE(MonitoringStateName(NextMonitoringState(from, command)), MonitoringStateName(to));
    }

    // Every state meets every command once in the table.
    void tableIsWhole()
    {
        // These counts must match the enums: each state must cast to 0..3 and each command to
        // 0..4, or the seen array below is indexed out of range.
        constexpr int kStates = 4;
        constexpr int kCommands = 5;
        bool seen[kStates][kCommands] = {};
        for (const Row& row : kTable)
            seen[static_cast<int>(row.from)][static_cast<int>(row.command)] = true;
        for (int state = 0; state < kStates; ++state)
            for (int command = 0; command < kCommands; ++command)
                QVERIFY2(seen[state][command], commandName(static_cast<Command>(command)));
    }

    // The picture draws while monitoring or a take runs, not during a
    // restart's wait: it comes back with the new capture.
    void pictureRunsOnlyOnACapture()
    {
        // A restart's settle wait (starting) draws nothing, like off.
        QVERIFY(!PictureRuns(off));
        QVERIFY(!PictureRuns(starting));
        QVERIFY(PictureRuns(on));
        QVERIFY(PictureRuns(followingTake));
    }
};

SG_QTEST_GUILESS_MAIN(MonitoringStateTest)

} // namespace monitoring_state_test

#include "MonitoringStateTest.moc"
