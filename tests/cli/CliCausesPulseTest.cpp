// `check` names why the input is silent or spoilt, and `check --fix` mends
// it, against the test sound server (scripts/test-servers.sh, PulseAudio or
// PipeWire): the server's state made with pactl and read back with pactl,
// the sound's causes from tones played into the null sink.
#include "CliRun.h"
#include "ServerControl.h"
#include "SinkTone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sg::cli::test {
namespace {

using sg::test::pactl;

// Puts the test server's input back as the test servers start it.
void restoreInput()
{
    (void)pactl({"set-source-mute", "mic", "0"});
    (void)pactl({"set-source-volume", "mic", "100%"});
    (void)pactl({"set-default-source", "mic"});
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct ServerCause {
    const char* name;
    std::vector<std::string> make; // pactl arguments
    const char* id;
    std::vector<std::string> readBack; // pactl arguments
    const char* mended;                // in what readBack prints once mended
};

void PrintTo(const ServerCause& c, std::ostream* os)
{
    *os << c.name;
}

class CheckServerCause : public ::testing::TestWithParam<ServerCause> {
protected:
    void SetUp() override
    {
        if (!sg::test::testServerRunning())
            GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
        restoreInput();
    }
    void TearDown() override { restoreInput(); }
};

TEST_P(CheckServerCause, NamedThenMendedByFix)
{
    const ServerCause& c = GetParam();
    ASSERT_TRUE(pactl(c.make));
    const ProcessResult named = runCli({"check", "--seconds", "0.5", "--json"});
    EXPECT_EQ(named.exitCode, 4) << "silent, with a cause --fix mends: " << named.out << named.err;
    EXPECT_TRUE(has(named.out, std::string("{\"id\":\"") + c.id + "\"")) << named.out;
    const ProcessResult plain = runCli({"check", "--seconds", "0.5"});
    EXPECT_TRUE(has(plain.out, std::string("(") + c.id + ")\n  fix: ")) << plain.out;

    const ProcessResult fixed = runCli({"check", "--seconds", "0.5", "--fix", "--json"});
    EXPECT_TRUE(has(fixed.out, std::string("\"fixed\":[{\"id\":\"") + c.id + "\"")) << fixed.out;
    EXPECT_TRUE(has(fixed.out, "\"done\":true}]")) << fixed.out;
    EXPECT_FALSE(has(fixed.out, std::string("{\"id\":\"") + c.id + "\",\"text\""))
        << "heard again, mended: " << fixed.out;
    EXPECT_EQ(fixed.exitCode, 1) << "silent still: nothing plays: " << fixed.out;
    const std::optional<std::string> state = pactl(c.readBack);
    ASSERT_TRUE(state);
    EXPECT_TRUE(has(*state, c.mended)) << *state;
}

const ServerCause kServerCauses[] = {
    {"SourceMuted", {"set-source-mute", "mic", "1"}, "source-muted", {"get-source-mute", "mic"}, "Mute: no"},
    {"SourceVolumeLow", {"set-source-volume", "mic", "5%"}, "source-volume-low", {"get-source-volume", "mic"}, "100%"},
    {"MonitorSource", {"set-default-source", "nullsink.monitor"}, "monitor-source", {"get-default-source"}, "mic"},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckServerCause, ::testing::ValuesIn(kServerCauses),
                         [](const auto& info) { return std::string(info.param.name); });

// The index of the capture stream of process `pid`, once it has one.
std::optional<std::string> streamOf(pid_t pid)
{
    const std::optional<std::string> listing = pactl({"list", "source-outputs"});
    if (!listing)
        return std::nullopt;
    std::string index;
    bool peak = false; // a level meter's stream, not the check's capture
    bool mine = false;
    const std::string ours = "application.process.id = \"" + std::to_string(pid) + "\"";
    std::size_t at = 0;
    while (at < listing->size()) {
        const std::size_t end = std::min(listing->find('\n', at), listing->size());
        const std::string line = listing->substr(at, end - at);
        if (const auto heading = line.find("Source Output #"); heading != std::string::npos) {
            if (mine && !peak)
                return index;
            index = line.substr(heading + 15);
            peak = mine = false;
        } else if (has(line, ours)) {
            mine = true;
        } else if (has(line, "songguo-mic.peak = ")) {
            peak = true;
        }
        at = end + 1;
    }
    if (mine && !peak)
        return index;
    return std::nullopt;
}

// A check whose own stream is changed with pactl (`command` STREAM `value`)
// while it listens.
ProcessResult checkWithChangedStream(const std::vector<std::string>& extra,
                                     const std::string& command = "set-source-output-mute",
                                     const std::string& value = "1")
{
    const TestHome home;
    std::vector<std::string> args{"check", "--seconds", "3", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::optional<ChildProcess> check = startCli(args, home);
    if (!check)
        return {};
    std::optional<std::string> stream;
    sg::test::waitUntil([&] { return (stream = streamOf(check->pid())).has_value(); }, std::chrono::seconds(5));
    if (stream)
        (void)pactl({command, *stream, value});
    return check->wait();
}

TEST(CheckStreamCause, MutedStreamIsNamed)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    const ProcessResult r = checkWithChangedStream({});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "{\"id\":\"stream-muted\"")) << r.out;
}

TEST(CheckStreamCause, MutedStreamIsMendedByFix)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    const ProcessResult r = checkWithChangedStream({"--fix"});
    EXPECT_TRUE(has(r.out, "\"fixed\":[{\"id\":\"stream-muted\",\"fix\":\"unmute this program's capture stream\","
                           "\"done\":true}]"))
        << r.out;
    EXPECT_FALSE(has(r.out, "{\"id\":\"stream-muted\",\"text\"")) << r.out;
}

TEST(CheckStreamCause, TurnedDownStreamIsNamedAndMended)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    const ProcessResult named = checkWithChangedStream({}, "set-source-output-volume", "5%");
    EXPECT_EQ(named.exitCode, 4) << named.out << named.err;
    EXPECT_TRUE(has(named.out, "{\"id\":\"stream-volume-low\",\"text\":\"this program's capture stream is turned "
                               "down to 5 %\""))
        << named.out;
    const ProcessResult fixed = checkWithChangedStream({"--fix"}, "set-source-output-volume", "5%");
    EXPECT_TRUE(has(fixed.out, "\"fixed\":[{\"id\":\"stream-volume-low\",\"fix\":\"set this program's capture "
                               "volume to 100 %\",\"done\":true}]"))
        << fixed.out;
}

struct SoundCause {
    const char* name;
    std::vector<std::string> synth;
    const char* id;
};

void PrintTo(const SoundCause& c, std::ostream* os)
{
    *os << c.name;
}

class CheckSoundCause : public ::testing::TestWithParam<SoundCause> {};

TEST_P(CheckSoundCause, HeardFromATone)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    restoreInput();
    const SoundCause& c = GetParam();
    const SinkTone tone(20, c.synth);
    ASSERT_TRUE(tone.started());
    // The tone reaches the input after the player started: the check waits
    // for a stretch in which the cause is heard.
    ProcessResult r;
    for (int attempt = 0; attempt < 5 && !has(r.out, std::string("{\"id\":\"") + c.id + "\""); ++attempt)
        r = runCli({"check", "--seconds", "1", "--json"});
    EXPECT_TRUE(has(r.out, std::string("{\"id\":\"") + c.id + "\"")) << r.out;
}

const SoundCause kSoundCauses[] = {
    {"OneChannelSilent", {"sine", "1000", "gain", "-6", "remix", "1", "0"}, "one-channel-silent"},
    {"DcOffset", {"sine", "1000", "gain", "-12", "dcshift", "0.1"}, "dc-offset"},
    {"Hum", {"sine", "50", "gain", "-12"}, "hum"},
    {"Clipping", {"square", "100", "gain", "6"}, "clipping"},
    {"LevelHigh", {"sine", "1000", "gain", "-1"}, "level-high"},
    // sox's white noise at full gain has an RMS of -4.8 dBFS.
    {"Noisy", {"whitenoise", "gain", "-30"}, "noisy"},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckSoundCause, ::testing::ValuesIn(kSoundCauses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckSoundCause, ClippingIsMendedByLoweringTheVolume)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    restoreInput();
    const SinkTone tone(20, {"square", "100", "gain", "6"});
    ASSERT_TRUE(tone.started());
    ProcessResult r;
    for (int attempt = 0; attempt < 5 && !has(r.out, "\"fixed\":[{\"id\":\"clipping\""); ++attempt)
        r = runCli({"check", "--seconds", "1", "--fix", "--json"});
    EXPECT_TRUE(
        has(r.out, "\"fixed\":[{\"id\":\"clipping\",\"fix\":\"lower the input's volume to 79 %\",\"done\":true}"))
        << r.out;
    const std::optional<std::string> volume = pactl({"get-source-volume", "mic"});
    ASSERT_TRUE(volume);
    EXPECT_TRUE(has(*volume, "79%")) << *volume;
    EXPECT_FALSE(has(r.out, "{\"id\":\"clipping\",\"text\"")) << "no clipping after the mend: " << r.out;
    restoreInput();
}

// The server path is bit-exact: a -23 dBFS 1 kHz stereo tone reads -23 LUFS.
TEST(CheckLoudness, ShortTermOfTheReferenceTone)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    restoreInput();
    const SinkTone tone(20, {"sine", "1000", "gain", "-23"});
    ASSERT_TRUE(tone.started());
    ProcessResult r;
    std::optional<double> shortTerm;
    for (int attempt = 0; attempt < 4 && !(shortTerm && std::abs(*shortTerm + 23.0) <= 0.5); ++attempt) {
        r = runCli({"check", "--seconds", "4", "--json"});
        shortTerm = jsonValue(r.out, "short_term_lufs");
    }
    ASSERT_TRUE(shortTerm) << r.out;
    EXPECT_NEAR(*shortTerm, -23.0, 0.5) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
}

// A tone through an input turned down to 20 % peaks near -48 dBFS: --fix
// raises the volume so that the peaks come near -12 dBFS, read back with
// pactl; a low input that is not silent exits 0.
TEST(CheckLoudness, LowLevelIsMendedByRaisingTheVolume)
{
    if (!sg::test::testServerRunning())
        GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    restoreInput();
    ASSERT_TRUE(pactl({"set-source-volume", "mic", "20%"}));
    const SinkTone tone(20, {"sine", "1000", "gain", "-6"});
    ASSERT_TRUE(tone.started());
    ProcessResult r;
    for (int attempt = 0; attempt < 5 && !has(r.out, "\"fixed\":[{\"id\":\"level-low\""); ++attempt) {
        ASSERT_TRUE(pactl({"set-source-volume", "mic", "20%"}));
        r = runCli({"check", "--seconds", "2", "--fix", "--json"});
    }
    EXPECT_TRUE(has(r.out, "\"fixed\":[{\"id\":\"level-low\",\"fix\":\"raise the input's volume to ")) << r.out;
    const std::optional<std::string> volume = pactl({"get-source-volume", "mic"});
    ASSERT_TRUE(volume);
    // The peak heard moves between runs: PipeWire's downmix moves it by a
    // fraction of a dB, and its resampler, started again when a stream joins
    // the graph (this one, or the check's peak streams on the other inputs),
    // rings up to 1.2 dB above the tone for a few samples. So the volume
    // asked is a point above 80 % to four below.
    bool nearTarget = false;
    for (const char* percent : {"76%", "77%", "78%", "79%", "80%", "81%"})
        nearTarget = nearTarget || has(*volume, percent);
    EXPECT_TRUE(nearTarget) << *volume;
    EXPECT_TRUE(has(r.out, "\"level\":\"good\"")) << "heard again after the mend: " << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    restoreInput();
}

} // namespace
} // namespace sg::cli::test
