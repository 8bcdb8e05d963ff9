// The level monitor's stream opened while the window is being built (on the
// connection's thread, as the window's program does): the window's first
// start takes it when it is on the input it chooses, and opens only 录音1's
// own; on another input it is closed and the start opens its own. What the
// level monitor stores comes from the stream it took, beginning with what
// that stream heard before the window started.
#include "InputTestKit.h"
#include "QtTestGroup.h"
#include "main/WindowStart.h"
#include "platform/audio/EarlyStreams.h"

#include <QTest>

namespace early_streams_window_test {

using namespace sg;
using test::ListedInput;
using test::OpenRecord;

namespace {

// Three inputs the server's events tell of, and the level monitor's stream
// opened ahead on the default one (mic-b), as the window's program does.
struct OpenedAhead {
    OpenedAhead()
    {
        input.hear(audio::numberedDevices(test::threeInputs()));
        entry::beginServerConnection(early).join();
    }
    ListedInput input{test::threeInputs()};
    audio::EarlyStreams early{input};
};

class EarlyStreamsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartTakesTheStreamOpenedAhead()
    {
        OpenedAhead opened;
        ListedInput& input = opened.input;
        const std::vector<OpenRecord> ahead{{"mic-b", test::kLevelMonitorRate}};
        QCOMPARE(input.opens(), ahead);

        test::WindowFixture fixture({.system = &opened.early});
        const std::vector<OpenRecord> all{{"mic-b", test::kLevelMonitorRate}, {"mic-b", test::kRecorderMonitorRate}};
        QCOMPARE(input.opens(), all); // the level monitor's not opened again
        QCOMPARE(input.simulated.openPortCount(), 2u);

        // Fed through the stream opened ahead, the level monitor's store fills.
        const std::uint64_t before = fixture.window->levelMonitor().PartsStored();
        QTRY_VERIFY_WITH_TIMEOUT((input.simulated.advance(std::chrono::milliseconds(50)),
                                  fixture.window->levelMonitor().PartsStored() > before),
                                 5000);
        QVERIFY(fixture.recorder().IsRecording());
    }

    void theFirstPartIsTheInputHeardBeforeTheWindowStarted()
    {
        OpenedAhead opened;
        ListedInput& input = opened.input;
        input.simulated.advance(std::chrono::milliseconds(100)); // more than a part, before the window exists

        // No input comes after the start: the first part holds what came before it.
        test::WindowFixture fixture({.system = &opened.early});
        QTRY_COMPARE_WITH_TIMEOUT(fixture.window->levelMonitor().PartsStored(), std::uint64_t{1}, 5000);
        QVERIFY(fixture.recorder().IsRecording());
    }

    void aStreamOnAnotherInputIsClosedAndTheStartOpensItsOwn()
    {
        OpenedAhead opened;
        ListedInput& input = opened.input;
        QCOMPARE(input.simulated.openPortCount(), 1u);

        // The default input changed before the window started: it follows the new one.
        auto moved = test::threeInputs();
        moved[0].isDefault = true;
        moved[1].isDefault = false;
        input.setListing(moved);
        input.hear(audio::numberedDevices(moved));

        test::WindowFixture fixture({.system = &opened.early});
        QCOMPARE(input.lastOpenAt(test::kLevelMonitorRate), std::string("mic-a"));
        QCOMPARE(input.lastOpenAt(test::kRecorderMonitorRate), std::string("mic-a"));
        QCOMPARE(input.opens().size(), 3u);
        QCOMPARE(input.simulated.openPortCount(), 2u); // the one on mic-b closed
    }

    void withoutServerEventsNothingIsOpenedAhead()
    {
        // An input whose inputs are fixed (the simulated input, --input).
        ListedInput input(test::threeInputs());
        audio::EarlyStreams early(input);
        entry::beginServerConnection(early).join();
        QVERIFY(input.opens().empty());

        test::WindowFixture fixture({.system = &early});
        QCOMPARE(input.opens().size(), 2u);
    }
};

} // namespace

SG_QTEST_MAIN(EarlyStreamsWindowTest)

} // namespace early_streams_window_test

#include "EarlyStreamsWindowTest.moc"
