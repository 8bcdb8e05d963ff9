// The diagnosis as one table: a made-up server state and level figures in,
// the causes (ids in order) and the mend of each out. One row per cause and
// per combination that matters.
#include "monitor/InputDiagnosis.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using sg::audio::InputServerState;
using sg::audio::Mend;
using sg::audio::ServerSource;
using sg::monitor::Cause;
using sg::monitor::DiagnosisInput;
using sg::monitor::LevelFigures;

namespace {

// A healthy server: a headset microphone on a card with input, the monitor
// of the speakers, this program's capture stream on the microphone.
InputServerState healthyServer()
{
    InputServerState s;
    s.defaultSource = "mic";
    ServerSource mic;
    mic.index = 1;
    mic.name = "mic";
    mic.description = "Headset Microphone";
    mic.channels = 2;
    mic.ports = {{"analog-input-headset-mic", "Headset Microphone", false}, {"analog-input-internal-mic", "Internal Microphone", false}};
    mic.activePort = "analog-input-headset-mic";
    mic.card = 0;
    mic.run = ServerSource::Run::running;
    ServerSource monitor;
    monitor.index = 2;
    monitor.name = "speakers.monitor";
    monitor.description = "Monitor of Speakers";
    monitor.monitor = true;
    s.sources = {mic, monitor};
    s.cards = {{0, "card0", "Built-in Audio", "output:analog-stereo+input:analog-stereo",
                {{"output:analog-stereo", "Analog Stereo Output", 0, true},
                 {"output:analog-stereo+input:analog-stereo", "Analog Stereo Duplex", 1, true}}}};
    s.ownStreams = {{7, 1, false, 100, 1, false}};
    return s;
}

LevelFigures heard(double rmsDbfs)
{
    LevelFigures f;
    f.peakDbfs = rmsDbfs + 3.0;
    f.rmsDbfs = rmsDbfs;
    f.frames = 44100;
    f.channels = 2;
    f.channelRmsDbfs = {rmsDbfs, rmsDbfs};
    return f;
}

const LevelFigures kSilent = heard(-120.0);
const LevelFigures kSignal = heard(-20.0);

struct DiagnosisCase {
    const char* name;
    std::function<void(InputServerState&)> change; // on the healthy server
    std::optional<LevelFigures> signal;
    std::vector<std::string> ids;
    std::optional<Mend::Kind> firstMend; // of the first cause
    std::string firstChoice;              // the mend's port, profile or input
    int firstVolume = 100;
    bool exitsFour = false; // silent with a cause that has a mend
    bool noServer = false;
};

void PrintTo(const DiagnosisCase& c, std::ostream* os)
{
    *os << c.name;
}

class Diagnosis : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(Diagnosis, CausesAndMends)
{
    const DiagnosisCase& c = GetParam();
    InputServerState server = healthyServer();
    if (c.change)
        c.change(server);
    DiagnosisInput input{c.noServer ? nullptr : &server, "", c.signal};
    const std::vector<Cause> causes = sg::monitor::diagnose(input);
    std::vector<std::string> ids;
    for (const Cause& cause : causes) {
        ids.push_back(cause.id);
        EXPECT_FALSE(cause.chinese.empty()) << cause.id;
        EXPECT_FALSE(cause.english.empty()) << cause.id;
        EXPECT_EQ(cause.mend.has_value(), !cause.mendChinese.empty()) << cause.id;
        EXPECT_EQ(cause.mend.has_value(), !cause.mendEnglish.empty()) << cause.id;
    }
    EXPECT_EQ(ids, c.ids);
    if (!causes.empty()) {
        EXPECT_EQ(causes.front().mend.has_value(), c.firstMend.has_value());
        if (causes.front().mend && c.firstMend) {
            EXPECT_EQ(causes.front().mend->kind, *c.firstMend);
            EXPECT_EQ(causes.front().mend->choice, c.firstChoice);
            EXPECT_EQ(causes.front().mend->volumePercent, c.firstVolume);
        }
    }
    EXPECT_EQ(sg::monitor::silentWithMend(c.signal, causes), c.exitsFour);
}

using K = Mend::Kind;

const DiagnosisCase kDiagnosisCases[] = {
    {"NothingWrong", nullptr, kSignal, {}, std::nullopt, "", 100, false, false},
    {"NothingWrongNotHeardYet", nullptr, std::nullopt, {}, std::nullopt, "", 100, false, false},
    {"NoMicrophone", [](InputServerState& s) { s.sources.erase(s.sources.begin()); s.defaultSource = "speakers.monitor"; s.ownStreams.clear(); },
     kSilent, {"no-microphone"}, std::nullopt, "", 100, false, false},
    {"MonitorSource", [](InputServerState& s) { s.defaultSource = "speakers.monitor"; }, kSilent, {"monitor-source"},
     K::useRealInput, "mic", 100, true, false},
    {"MonitorAndNoMicrophone", [](InputServerState& s) { s.sources.erase(s.sources.begin()); s.defaultSource = "speakers.monitor"; },
     kSignal, {"no-microphone"}, std::nullopt, "", 100, false, false},
    {"SourceMuted", [](InputServerState& s) { s.sources[0].muted = true; }, kSilent, {"source-muted"}, K::unmuteSource,
     "", 100, true, false},
    {"SourceVolumeLow", [](InputServerState& s) { s.sources[0].volumePercent = 10; }, kSilent, {"source-volume-low"},
     K::setSourceVolume, "", 100, true, false},
    {"SourceVolumeJustAboveLow", [](InputServerState& s) { s.sources[0].volumePercent = 11; }, kSignal, {}, std::nullopt, "", 100, false, false},
    {"MutedAndLowVolume", [](InputServerState& s) { s.sources[0].muted = true; s.sources[0].volumePercent = 0; },
     kSilent, {"source-muted", "source-volume-low"}, K::unmuteSource, "", 100, true, false},
    // A turned-down input may still pass a loud sound: the cause holds anyway.
    {"LowVolumeWithSignal", [](InputServerState& s) { s.sources[0].volumePercent = 5; }, kSignal, {"source-volume-low"},
     K::setSourceVolume, "", 100, false, false},
    {"StreamMuted", [](InputServerState& s) { s.ownStreams[0].muted = true; }, kSilent, {"stream-muted"},
     K::unmuteStreams, "", 100, true, false},
    {"StreamVolumeLow", [](InputServerState& s) { s.ownStreams[0].volumePercent = 3; }, kSilent, {"stream-volume-low"},
     K::setStreamVolume, "", 100, true, false},
    {"PortUnplugged", [](InputServerState& s) { s.sources[0].ports[0].unavailable = true; }, kSilent,
     {"port-unplugged"}, K::switchPort, "analog-input-internal-mic", 100, true, false},
    {"PortUnpluggedNoOtherPort",
     [](InputServerState& s) { s.sources[0].ports[0].unavailable = true; s.sources[0].ports[1].unavailable = true; },
     kSilent, {"port-unplugged"}, std::nullopt, "", 100, false, false},
    {"ProfileWithoutInput",
     [](InputServerState& s) {
         s.cards[0].activeProfile = "output:analog-stereo";
         s.sources.erase(s.sources.begin());
         ServerSource usb;
         usb.index = 5;
         usb.name = "usb-mic";
         s.sources.push_back(usb);
         s.defaultSource = "usb-mic";
     },
     kSilent, {"profile-without-input"}, K::switchProfile, "output:analog-stereo+input:analog-stereo", 100, true, false},
    {"ProfileWithoutInputAndNoOtherProfile",
     [](InputServerState& s) { s.cards[0].activeProfile = "output:analog-stereo"; s.cards[0].profiles[1].available = false; },
     kSignal, {}, std::nullopt, "", 100, false, false},
    {"InputSuspendedWhileCaptured", [](InputServerState& s) { s.sources[0].run = ServerSource::Run::suspended; }, kSilent,
     {"input-suspended"}, std::nullopt, "", 100, false, false},
    {"InputSuspendedWithNobodyCapturing",
     [](InputServerState& s) { s.sources[0].run = ServerSource::Run::suspended; s.ownStreams[0].corked = true; },
     std::nullopt, {}, std::nullopt, "", 100, false, false},
    {"InputFailed", [](InputServerState& s) { s.sources[0].run = ServerSource::Run::failed; }, kSilent,
     {"input-suspended"}, std::nullopt, "", 100, false, false},
    {"SilentNoCause", nullptr, kSilent, {"silent-no-cause"}, std::nullopt, "", 100, false, false},
    {"SilentWithoutServer", nullptr, kSilent, {"silent-no-cause"}, std::nullopt, "", 100, false, true},
    {"OneChannelSilent", nullptr,
     [] { LevelFigures f = heard(-20.0); f.channelRmsDbfs = {-20.0, -120.0}; return f; }(), {"one-channel-silent"},
     std::nullopt, "", 100, false, false},
    {"MonoNeverOneChannelSilent", nullptr,
     [] { LevelFigures f = heard(-20.0); f.channels = 1; f.channelRmsDbfs = {-20.0, -120.0}; return f; }(), {},
     std::nullopt, "", 100, false, false},
    {"DcOffset", nullptr, [] { LevelFigures f = heard(-20.0); f.dcOffset = {0.0, -0.05}; return f; }(), {"dc-offset"},
     std::nullopt, "", 100, false, false},
    // A loud low tone over a short stretch: a mean of a few percent that the
    // varying sound dwarfs.
    {"MeanOfALoudToneIsNoOffset", nullptr,
     [] { LevelFigures f = heard(0.0); f.dcOffset = {0.027, 0.027}; f.channelRmsDbfs = {0.0, 0.0}; return f; }(), {},
     std::nullopt, "", 100, false, false},
    {"SmallDcOffsetIsFine", nullptr, [] { LevelFigures f = heard(-20.0); f.dcOffset = {0.01, 0.01}; return f; }(), {},
     std::nullopt, "", 100, false, false},
    {"Hum", nullptr,
     [] { LevelFigures f = heard(-30.0); f.humHz = 50; f.humShare = 0.9; f.humFundamentalShare = 0.6; return f; }(),
     {"hum"}, std::nullopt, "", 100, false, false},
    {"HarmonicsWithoutFundamentalAreNoHum", nullptr,
     [] { LevelFigures f = heard(-30.0); f.humHz = 50; f.humShare = 0.9; f.humFundamentalShare = 0.01; return f; }(),
     {}, std::nullopt, "", 100, false, false},
    {"Clipping", [](InputServerState& s) { s.sources[0].volumePercent = 100; },
     [] { LevelFigures f = heard(-3.0); f.clipRuns = 40; return f; }(), {"clipping"}, K::setSourceVolume, "", 79, false, false},
    {"ClippingOnAMonitorHasNoMend", [](InputServerState& s) { s.defaultSource = "speakers.monitor"; },
     [] { LevelFigures f = heard(-3.0); f.clipRuns = 40; return f; }(), {"monitor-source", "clipping"}, K::useRealInput,
     "mic", 100, false, false},
    {"MutedStreamOnMutedInput",
     [](InputServerState& s) { s.sources[0].muted = true; s.ownStreams[0].muted = true; }, kSilent,
     {"source-muted", "stream-muted"}, K::unmuteSource, "", 100, true, false},
};

INSTANTIATE_TEST_SUITE_P(Table, Diagnosis, ::testing::ValuesIn(kDiagnosisCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Diagnosis, SaysTheFigures)
{
    InputServerState server = healthyServer();
    server.sources[0].volumePercent = 7;
    const auto causes = sg::monitor::diagnose({&server, "", kSilent});
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_NE(causes[0].chinese.find("7%"), std::string::npos) << causes[0].chinese;
    EXPECT_NE(causes[0].english.find("7 %"), std::string::npos) << causes[0].english;
}

TEST(Diagnosis, LooksAtTheInputInUseNotTheDefault)
{
    InputServerState server = healthyServer();
    server.sources[0].muted = true;
    const auto causes = sg::monitor::diagnose({&server, "speakers.monitor", kSignal});
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0].id, "monitor-source");
}

} // namespace
