// Where an input played to the default output would go: the feedback loop
// through monitors and chains of masters, and the loudspeaker warning. Also
// the figures the peak streams' values make.
#include "platform/audio/ListenRoute.h"
#include "platform/audio/PeakHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using sg::audio::InputServerState;
using sg::audio::ServerSink;
using sg::audio::ServerSource;

namespace {

// monitor is set exactly when monitorOf names a sink index; master names the source this one is
// layered on, empty for none.
ServerSource source(const std::string& name, std::optional<std::uint32_t> monitorOf, const std::string& master = {})
{
    ServerSource s;
    s.name = name;
    s.monitorOf = monitorOf;
    s.monitor = monitorOf.has_value();
    s.master = master;
    return s;
}

ServerSink sink(std::uint32_t index, const std::string& name, const std::string& master = {},
                ServerSink::Port port = ServerSink::Port::none)
{
    // The description is the name plus " output", which is what route.output is checked against.
    return {index, name, name + " output", master, port};
}

// The test servers' setup (mic = remap of nullsink.monitor) plus headphones,
// a remap sink over the headphones, a filter chain over the mic, and a
// microphone of its own.
InputServerState server(const std::string& defaultSink)
{
    InputServerState s;
    s.defaultSink = defaultSink;
    // Only the default sink varies between cases; the default source is always mic.
    s.defaultSource = "mic";
    s.sinks = {sink(1, "nullsink"), sink(2, "phones", "", ServerSink::Port::headphones),
               sink(3, "phones_remap", "phones"), sink(4, "speakers", "", ServerSink::Port::speaker)};
    // Monitors refer to sinks by index: nullsink.monitor belongs to sink 1, phones.monitor to 2,
    // and phones_remap.monitor to 3.
    s.sources = {source("nullsink.monitor", 1),
                 source("mic", std::nullopt, "nullsink.monitor"),
                 source("mic_filtered", std::nullopt, "mic"),
                 source("phones.monitor", 2),
                 source("phones_remap.monitor", 3),
                 source("headset", std::nullopt)};
    return s;
}

struct Case {
    const char* name;
    std::string output;
    std::string input;
    bool feedback;
    bool speaker;
};

class Route : public ::testing::TestWithParam<Case> {};

TEST_P(Route, FeedbackAndSpeaker)
{
    const Case& c = GetParam();
    const auto route = sg::audio::listenRoute(server(c.output), c.input);
    // known holds in every row because both the input and the default sink exist in this state.
    EXPECT_TRUE(route.known);
    EXPECT_EQ(route.feedback, c.feedback);
    EXPECT_EQ(route.speaker, c.speaker);
    EXPECT_EQ(route.output, c.output + " output");
}

// Traced: mic_filtered is over mic, which is over nullsink.monitor, the monitor of sink 1, which
// is the default output, so playing it feeds back. A remap sink plays into its master, so
// phones_remap reaches phones.monitor, but phones never reaches phones_remap.monitor.
const Case kCases[] = {
    {"TheTestServersDefaultIsALoop", "nullsink", "", true, false},
    {"TheMonitorItself", "nullsink", "nullsink.monitor", true, false},
    {"AChainOfTwoMasters", "nullsink", "mic_filtered", true, false},
    {"AnotherOutputIsNoLoop", "phones", "mic", false, false},
    {"AMicrophoneOfItsOwn", "nullsink", "headset", false, false},
    {"ARemapSinkPlaysIntoItsMaster", "phones_remap", "phones.monitor", true, false},
    {"TheMasterDoesNotPlayIntoTheRemap", "phones", "phones_remap.monitor", false, false},
    {"ALoudspeaker", "speakers", "headset", false, true},
};

INSTANTIATE_TEST_SUITE_P(Table, Route, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Route, UnknownInputOrOutput)
{
    // An unknown input name and an unknown default sink both leave the route unknown.
    EXPECT_FALSE(sg::audio::listenRoute(server("nullsink"), "gone").known);
    EXPECT_FALSE(sg::audio::listenRoute(server("gone"), "mic").known);
}

TEST(Route, ALoopOfMastersEnds)
{
    // a and b are each other's master, and nullsink is made its own master; following masters must
    // stop at the repeat rather than loop, and report no feedback.
    InputServerState s = server("nullsink");
    s.sources.push_back(source("a", std::nullopt, "b"));
    s.sources.push_back(source("b", std::nullopt, "a"));
    s.sinks[0].master = "nullsink";
    EXPECT_FALSE(sg::audio::listenRoute(s, "a").feedback);
}

TEST(PeakHistory, RecentAndTotalFigures)
{
    sg::audio::PeakHistory history;
    // An empty history gives zero values and a peak of minus infinity dBFS, the log of zero.
    EXPECT_EQ(history.figures(0).values, 0u);
    EXPECT_TRUE(std::isinf(history.figures(0).peakDbfs));
    // 20·log10(0.5) ≈ -6.02 and 20·log10(0.05) ≈ -26.02.
    for (int i = 0; i < 50; ++i)
        history.add(0.5f); // -6 dBFS
    for (int i = 0; i < 25; ++i)
        history.add(-0.05f); // -26 dBFS: the sign does not matter
    // figures(25) covers only the last 25 values, all of magnitude 0.05, so peak and RMS agree.
    const auto recent = history.figures(25);
    EXPECT_EQ(recent.values, 25u);
    EXPECT_NEAR(recent.peakDbfs, -26.02, 0.01);
    EXPECT_NEAR(recent.rmsDbfs, -26.02, 0.01);
    const auto total = history.figures(0);
    EXPECT_EQ(total.values, 75u);
    EXPECT_NEAR(total.peakDbfs, -6.02, 0.01);
    // The mean square over all 75 values is (50·0.25 + 25·0.0025)/75 ≈ 0.1675, about -7.76 dBFS.
    EXPECT_NEAR(total.rmsDbfs, 20 * std::log10(std::sqrt((50 * 0.25 + 25 * 0.0025) / 75)), 0.01);
    // Asking for more values than were added is clamped to the 75 heard.
    EXPECT_EQ(history.figures(1000).values, 75u) << "no more than were heard";
}

TEST(PeakHistory, TheRecentWindowWrapsAround)
{
    sg::audio::PeakHistory history;
    // kPeakHistoryValues full-scale values, then 10 of 0.1: the last 10 peak at -20 dBFS, and
    // reaching 11 back touches a 1.0 that survived the wrap.
    for (std::size_t i = 0; i < sg::audio::kPeakHistoryValues + 10; ++i)
        history.add(i < sg::audio::kPeakHistoryValues ? 1.0f : 0.1f);
    EXPECT_NEAR(history.figures(10).peakDbfs, -20.0, 0.01);
    EXPECT_NEAR(history.figures(11).peakDbfs, 0.0, 0.01);
}

} // namespace
