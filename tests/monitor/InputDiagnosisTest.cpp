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
    // Every row starts from this state and alters one thing through its Change, so the causes a
    // row expects come from that change alone; the NothingWrong row expects no cause from it as it
    // stands.
    InputServerState s;
    s.defaultSource = "mic";
    ServerSource mic;
    mic.index = 1;
    mic.name = "mic";
    mic.description = "Headset Microphone";
    mic.channels = 2;
    // jackUnplugged marks only the first port unavailable, and the PortUnplugged row then expects
    // a switch to the second one; allPortsUnplugged marks both, and that row expects the cause
    // with no mend.
    mic.ports = {{"analog-input-headset-mic", "Headset Microphone", false},
                 {"analog-input-internal-mic", "Internal Microphone", false}};
    mic.activePort = "analog-input-headset-mic";
    mic.card = 0;
    mic.run = ServerSource::Run::running;
    // onMonitor makes this source the default, and the MonitorSource row expects the mend
    // useRealInput to point back at "mic".
    ServerSource monitor;
    monitor.index = 2;
    monitor.name = "speakers.monitor";
    monitor.description = "Monitor of Speakers";
    monitor.monitor = true;
    s.sources = {mic, monitor};
    // The active profile is the duplex one. playbackProfile switches it to the output-only
    // profile, and the ProfileWithoutInput row expects a switchProfile mend back to kDuplex.
    s.cards = {{0,
                "card0",
                "Built-in Audio",
                "output:analog-stereo+input:analog-stereo",
                {{"output:analog-stereo", "Analog Stereo Output", 0, true},
                 {"output:analog-stereo+input:analog-stereo", "Analog Stereo Duplex", 1, true}}}};
    // Stream 7 is the index that AStreamMendReachesEveryStreamOfOurs expects in a stream mend,
    // beside the stream 9 that it adds.
    s.ownStreams = {{7, 1, false, 100, 1, false}};
    return s;
}

// Figures of a steady sound on two equal channels, with the peak 3 dB above the RMS: heard(-20)
// gives a peak of -17 dBFS over 44100 frames.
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

// Rows that pair kSilent with a cause that has a mend expect silentWithMend to be true. kSignal is
// plainly heard.
const LevelFigures kSilent = heard(-120.0);
const LevelFigures kSignal = heard(-20.0);

// The changes to the healthy server, one per row that needs one.
using Change = void (*)(InputServerState&);
// Each change works on sources[0], the microphone, unless it has erased that entry first.
void sourceMuted(InputServerState& s)
{
    s.sources[0].muted = true;
}
// sourceAt10 and sourceAt11 sit on either side of the low-volume limit: at 10 % the row expects
// source-volume-low, and at 11 % it expects no cause.
void sourceAt10(InputServerState& s)
{
    s.sources[0].volumePercent = 10;
}
void sourceAt11(InputServerState& s)
{
    s.sources[0].volumePercent = 11;
}
void sourceAt5(InputServerState& s)
{
    s.sources[0].volumePercent = 5;
}
// The MutedAndLowVolume row expects both causes, with muting first, and a first mend that unmutes.
void mutedAtZero(InputServerState& s)
{
    s.sources[0].muted = true;
    s.sources[0].volumePercent = 0;
}
void onMonitor(InputServerState& s)
{
    s.defaultSource = "speakers.monitor";
}
// Erasing the microphone leaves only the monitor, so the row expects no-microphone rather than
// monitor-source, with no mend, even when a signal is heard.
void onlyMonitor(InputServerState& s)
{
    s.sources.erase(s.sources.begin());
    onMonitor(s);
}
void streamMuted(InputServerState& s)
{
    s.ownStreams[0].muted = true;
}
void streamAt3(InputServerState& s)
{
    s.ownStreams[0].volumePercent = 3;
}
// The row expects source-muted before stream-muted, so the first mend acts on the source.
void bothMuted(InputServerState& s)
{
    sourceMuted(s);
    streamMuted(s);
}
void jackUnplugged(InputServerState& s)
{
    s.sources[0].ports[0].unavailable = true;
}
void allPortsUnplugged(InputServerState& s)
{
    jackUnplugged(s);
    s.sources[0].ports[1].unavailable = true;
}
void playbackProfile(InputServerState& s)
{
    s.cards[0].activeProfile = "output:analog-stereo";
}
// The built-in microphone is removed and a USB input with no card set becomes the default. The row
// still expects profile-without-input, with a mend that names the duplex profile.
void playbackProfileUsbMic(InputServerState& s)
{
    playbackProfile(s);
    s.sources.erase(s.sources.begin());
    ServerSource usb;
    usb.index = 5;
    usb.name = "usb-mic";
    s.sources.push_back(usb);
    s.defaultSource = "usb-mic";
}
// With the duplex profile unavailable and a signal heard, the row expects no cause at all.
void playbackProfileOnly(InputServerState& s)
{
    playbackProfile(s);
    s.cards[0].profiles[1].available = false;
}
void suspended(InputServerState& s)
{
    s.sources[0].run = ServerSource::Run::suspended;
}
// A corked stream is not capturing. With nothing heard yet, the row expects no cause, whereas a
// suspended input that is still captured gives input-suspended.
void suspendedUncaptured(InputServerState& s)
{
    suspended(s);
    s.ownStreams[0].corked = true;
}
// The InputFailed row expects the same id as a suspended input, input-suspended, and no mend.
void failed(InputServerState& s)
{
    s.sources[0].run = ServerSource::Run::failed;
}

// Figures of a sound at -20 dBFS with one thing changed.
LevelFigures channels(double left, double right, int count = 2)
{
    // Only the channel RMS and the count differ from heard(-20). With a count of 1, the row
    // expects no one-channel-silent even though the second figure is -120.
    LevelFigures f = heard(-20.0);
    f.channels = count;
    f.channelRmsDbfs = {left, right};
    return f;
}
// The DC offset is set per channel beside an RMS. (0, -0.05) is expected to give dc-offset, while
// 0.01 on both channels, or 0.027 against a 0 dBFS sound, gives none.
LevelFigures offset(double left, double right, double rmsDbfs = -20.0)
{
    LevelFigures f = heard(rmsDbfs);
    f.channelRmsDbfs = {rmsDbfs, rmsDbfs};
    f.dcOffset = {left, right};
    return f;
}
// The hum is fixed at 50 Hz. A share of 0.9 counts as hum only when the fundamental's share is
// high as well: 0.6 gives hum and 0.01 gives none.
LevelFigures hum(double share, double fundamental)
{
    LevelFigures f = heard(-30.0);
    f.humHz = 50;
    f.humShare = share;
    f.humFundamentalShare = fundamental;
    return f;
}
LevelFigures clipped()
{
    // The Clipping row expects these 40 runs to give a mend that sets the source volume to 79 %.
    LevelFigures f = heard(-3.0);
    f.clipRuns = 40;
    return f;
}

// The mend of the first cause found.
struct FirstMend {
    FirstMend() = default;
    // A row that names only a kind still checks an empty choice and a volume of 100 against the
    // mend.
    FirstMend(Mend::Kind k, std::string c = {}, int v = 100) : kind(k), choice(std::move(c)), volumePercent(v) {}

    // When this is empty, the first cause must have no mend.
    std::optional<Mend::Kind> kind;
    std::string choice; // the port, profile or input it switches to
    int volumePercent = 100;
};

struct DiagnosisCase {
    const char* name;
    Change change; // of the healthy server; null: none
    // nullopt stands for nothing heard yet, which the NothingWrongNotHeardYet row expects to give
    // no cause.
    std::optional<LevelFigures> signal;
    std::vector<std::string> ids;
    FirstMend first;
    bool exitsFour; // silent with a cause that has a mend
    // When true, diagnose gets a null server pointer, and the SilentWithoutServer row expects
    // silent-no-cause.
    bool noServer;
};

// Lets the test framework print a row by its name.
void PrintTo(const DiagnosisCase& c, std::ostream* os)
{
    *os << c.name;
}

class Diagnosis : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(Diagnosis, CausesAndMends)
{
    const DiagnosisCase& c = GetParam();
    InputServerState server = healthyServer();
    // A null change leaves the healthy server as it is.
    if (c.change)
        c.change(server);
    // An empty input name means the default source is judged.
    DiagnosisInput input{c.noServer ? nullptr : &server, "", c.signal};
    const std::vector<Cause> causes = sg::monitor::diagnose(input);
    std::vector<std::string> ids;
    for (const Cause& cause : causes) {
        ids.push_back(cause.id);
    }
    EXPECT_EQ(ids, c.ids);
    // Mends are checked only when a cause exists. Rows with no cause carry kNone.
    if (!causes.empty()) {
        EXPECT_EQ(causes.front().mend.has_value(), c.first.kind.has_value());
        // The fields are compared only when both sides have a mend. A mismatch in presence has
        // already failed on the line above.
        if (causes.front().mend && c.first.kind) {
            EXPECT_EQ(causes.front().mend->kind, *c.first.kind);
            EXPECT_EQ(causes.front().mend->choice, c.first.choice);
            EXPECT_EQ(causes.front().mend->volumePercent, c.first.volumePercent);
        }
    }
    // A row expects true only when the sound is silent and a cause has a mend.
    // ClippingOnAMonitorHasNoMend has a mend but a signal, so it expects false;
    // PortUnpluggedNoOtherPort is silent but has no mend, so it also expects false.
    EXPECT_EQ(sg::monitor::silentWithMend(c.signal, causes), c.exitsFour);
}

using K = Mend::Kind;
using Ids = std::vector<std::string>;
// A default FirstMend with no kind: the row expects the first cause to have no mend.
const FirstMend kNone{};
const char* const kDuplex = "output:analog-stereo+input:analog-stereo";

// clang-format off
const DiagnosisCase kDiagnosisCases[] = {
    {"NothingWrong",            nullptr,     kSignal,      {},                   kNone, false, false},
    {"NothingWrongNotHeardYet", nullptr,     std::nullopt, {},                   kNone, false, false},
    {"NoMicrophone",            onlyMonitor, kSilent,      {"no-microphone"},    kNone, false, false},
    {"MonitorSource",           onMonitor,   kSilent,      {"monitor-source"},   {K::useRealInput, "mic"}, true, false},
    {"MonitorAndNoMicrophone",  onlyMonitor, kSignal,      {"no-microphone"},    kNone, false, false},
    {"SourceMuted",             sourceMuted, kSilent,      {"source-muted"},     {K::unmuteSource}, true, false},
    {"SourceVolumeLow",         sourceAt10,  kSilent,      {"source-volume-low"}, {K::setSourceVolume}, true, false},
    {"SourceVolumeJustAboveLow", sourceAt11, kSignal,      {},                   kNone, false, false},
    {"MutedAndLowVolume",       mutedAtZero, kSilent,      Ids{"source-muted", "source-volume-low"}, {K::unmuteSource}, true, false},
    // A turned-down input may still pass a loud sound: the cause holds anyway.
    {"LowVolumeWithSignal",     sourceAt5,   kSignal,      {"source-volume-low"}, {K::setSourceVolume}, false, false},
    {"StreamMuted",             streamMuted, kSilent,      {"stream-muted"},     {K::unmuteStreams}, true, false},
    {"StreamVolumeLow",         streamAt3,   kSilent,      {"stream-volume-low"}, {K::setStreamVolume}, true, false},
    {"MutedStreamOnMutedInput", bothMuted,   kSilent,      Ids{"source-muted", "stream-muted"}, {K::unmuteSource}, true, false},
    {"PortUnplugged",           jackUnplugged, kSilent,    {"port-unplugged"},   {K::switchPort, "analog-input-internal-mic"}, true, false},
    {"PortUnpluggedNoOtherPort", allPortsUnplugged, kSilent, {"port-unplugged"}, kNone, false, false},
    {"ProfileWithoutInput",     playbackProfileUsbMic, kSilent, {"profile-without-input"}, {K::switchProfile, kDuplex}, true, false},
    {"ProfileWithoutInputAndNoOtherProfile", playbackProfileOnly, kSignal, {}, kNone, false, false},
    {"InputSuspendedWhileCaptured", suspended, kSilent,    {"input-suspended"},  kNone, false, false},
    {"InputSuspendedWithNobodyCapturing", suspendedUncaptured, std::nullopt, {}, kNone, false, false},
    {"InputFailed",             failed,      kSilent,      {"input-suspended"},  kNone, false, false},
    {"SilentNoCause",           nullptr,     kSilent,      {"silent-no-cause"},  kNone, false, false},
    {"SilentWithoutServer",     nullptr,     kSilent,      {"silent-no-cause"},  kNone, false, true},
    {"OneChannelSilent",        nullptr,     channels(-20.0, -120.0), {"one-channel-silent"}, kNone, false, false},
    {"MonoNeverOneChannelSilent", nullptr,   channels(-20.0, -120.0, 1), {},     kNone, false, false},
    {"DcOffset",                nullptr,     offset(0.0, -0.05), {"dc-offset"},  kNone, false, false},
    {"SmallDcOffsetIsFine",     nullptr,     offset(0.01, 0.01), {},             kNone, false, false},
    // A loud low tone over a short stretch: a mean of a few percent that the
    // varying sound dwarfs.
    {"MeanOfALoudToneIsNoOffset", nullptr,   offset(0.027, 0.027, 0.0), {},      kNone, false, false},
    {"Hum",                     nullptr,     hum(0.9, 0.6), {"hum"},             kNone, false, false},
    {"HarmonicsWithoutFundamentalAreNoHum", nullptr, hum(0.9, 0.01), {},         kNone, false, false},
    {"Clipping",                nullptr,     clipped(),    {"clipping"},         {K::setSourceVolume, "", 79}, false, false},
    {"ClippingOnAMonitorHasNoMend", onMonitor, clipped(),  Ids{"monitor-source", "clipping"}, {K::useRealInput, "mic"}, false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Diagnosis, ::testing::ValuesIn(kDiagnosisCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Diagnosis, SaysTheFigures)
{
    InputServerState server = healthyServer();
    // 7 % is below the low-volume limit, so exactly one cause is expected, and it reports that
    // volume in its figures.
    server.sources[0].volumePercent = 7;
    const auto causes = sg::monitor::diagnose({&server, "", kSilent});
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0].figures.volumePercent, 7);
}

// The snapshot may show one of our two streams muted or turned down while
// the server's events about the other are still on their way: the mend goes
// to both.
TEST(Diagnosis, AStreamMendReachesEveryStreamOfOurs)
{
    for (const bool mute : {true, false}) {
        InputServerState server = healthyServer();
        // A second stream of ours beside stream 7, which is turned down or muted on its own while
        // stream 7 stays healthy.
        server.ownStreams.push_back({9, 1, false, 100, 1, false});
        if (mute)
            server.ownStreams[1].muted = true;
        else
            server.ownStreams[1].volumePercent = 3;
        const auto causes = sg::monitor::diagnose({&server, "", kSilent});
        ASSERT_EQ(causes.size(), 1u);
        EXPECT_EQ(causes[0].id, mute ? "stream-muted" : "stream-volume-low");
        ASSERT_TRUE(causes[0].mend);
        // The mend lists both streams, in the order they appear in ownStreams.
        EXPECT_EQ(causes[0].mend->streams, (std::vector<std::uint32_t>{7, 9}));
    }
}

TEST(Diagnosis, LooksAtTheInputInUseNotTheDefault)
{
    InputServerState server = healthyServer();
    server.sources[0].muted = true;
    // The microphone is muted, but the monitor is named as the input in use. Only monitor-source
    // is expected, so the muted default is not judged.
    const auto causes = sg::monitor::diagnose({&server, "speakers.monitor", kSignal});
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0].id, "monitor-source");
}

} // namespace
