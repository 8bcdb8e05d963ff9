// sound-on-other-input as a table: the input in use and the other inputs'
// levels in, the cause and its mend out.
#include "monitor/InputDiagnosis.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using sg::audio::InputLevel;
using sg::audio::InputServerState;
using sg::audio::Mend;
using sg::audio::ServerSource;
using sg::monitor::LevelFigures;

namespace {

// Builds a source with only its index, names and monitor flag set.
ServerSource source(std::uint32_t index, const std::string& name, const std::string& description, bool monitor)
{
    ServerSource s;
    s.index = index;
    s.name = name;
    s.description = description;
    s.monitor = monitor;
    return s;
}

// A laptop's built-in microphone (the default), a webcam's, a remap of the
// webcam's (an input of its own) and the monitor of the speakers.
InputServerState server()
{
    InputServerState s;
    s.defaultSource = "builtin";
    // The remap counts as an input of its own, so TheLoudestOfTwoIsNamed can choose it over the
    // webcam by its level alone.
    s.sources = {source(1, "builtin", "Built-in Microphone", false), source(2, "webcam", "Webcam Microphone", false),
                 source(3, "webcam_remap", "Remapped Webcam", false),
                 source(4, "speakers.monitor", "Monitor of Speakers", true)};
    return s;
}

LevelFigures inUse(double rmsDbfs)
{
    LevelFigures f;
    f.rmsDbfs = rmsDbfs;
    f.peakDbfs = rmsDbfs + 3;
    f.frames = 44100;
    f.channels = 1;
    return f;
}

InputLevel level(const std::string& name, double dbfs)
{
    // The peak and RMS are set alike. The last field is 25 here, and in NoValuesYet it is 0, where
    // no cause is expected.
    return {name, dbfs, dbfs, 25};
}

struct Case {
    const char* name;
    std::string inputName; // empty: the default
    double inUseRms;
    std::vector<InputLevel> levels;
    std::optional<std::string> switchTo; // the cause's mend; nullopt: no cause
};

class OtherInput : public ::testing::TestWithParam<Case> {};

TEST_P(OtherInput, Cause)
{
    const Case& c = GetParam();
    const InputServerState s = server();
    // The other inputs' levels are passed by pointer. NotWatchedIsNoCause passes null and expects
    // this cause never to appear.
    const auto causes = sg::monitor::diagnose({&s, c.inputName, inUse(c.inUseRms), std::nullopt, &c.levels});
    const auto found = std::find_if(causes.begin(), causes.end(),
                                    [](const sg::monitor::Cause& cause) { return cause.id == "sound-on-other-input"; });
    if (!c.switchTo) {
        EXPECT_EQ(found, causes.end());
        return;
    }
    ASSERT_NE(found, causes.end());
    ASSERT_TRUE(found->mend);
    EXPECT_EQ(found->mend->kind, Mend::Kind::useRealInput);
    EXPECT_EQ(found->mend->choice, *c.switchTo);
    // The cause's figures must name the other input by its description, not by its server name.
    const std::string description = s.source(*c.switchTo)->description;
    EXPECT_EQ(found->figures.other, description) << "the words name the other input by its description";
    // Each row that expects the cause also expects it first, since nothing else is set wrong.
    EXPECT_EQ(causes.front().id, "sound-on-other-input") << "nothing else is wrong here";
}

// The rows place the limits: an input in use at -55 dBFS is not silent enough for the cause, and
// another input at -52 is too quiet to be named, while -20 is.
const Case kCases[] = {
    {"WebcamHearsTheSpeaker", "", -90, {level("builtin", -90), level("webcam", -20)}, "webcam"},
    {"TheLoudestOfTwoIsNamed", "", -90, {level("webcam", -40), level("webcam_remap", -20)}, "webcam_remap"},
    {"AMonitorIsNoMicrophone", "", -90, {level("speakers.monitor", -10)}, std::nullopt},
    {"TheInputInUseHearsSound", "", -30, {level("webcam", -20)}, std::nullopt},
    {"QuietButNotSilentInUse", "", -55, {level("webcam", -20)}, std::nullopt},
    {"TheOtherIsTooQuiet", "", -90, {level("webcam", -52)}, std::nullopt},
    {"ThePickedInputIsJudgedNotTheDefault", "webcam", -90, {level("builtin", -20), level("webcam", -20)}, "builtin"},
    {"NoValuesYet", "", -90, {{"webcam", -20, -20, 0}}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, OtherInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OtherInput, NotWatchedIsNoCause)
{
    const InputServerState s = server();
    // With no level list, the cause must not appear.
    const auto causes = sg::monitor::diagnose({&s, "", inUse(-90), std::nullopt, nullptr});
    for (const auto& cause : causes)
        EXPECT_NE(cause.id, "sound-on-other-input");
}

} // namespace
