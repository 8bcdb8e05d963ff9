// Every input's level (devices --levels), the sound found on another input
// (check), and hearing yourself (listen), against the test sound server
// (scripts/test-servers.sh, PulseAudio or PipeWire). The test's own second
// input is a null sink with a remap source of its monitor; a tone plays into
// that sink only, so the test server's `mic` stays silent.
#include "CliRun.h"
#include "ServerControl.h"
#include "SinkTone.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace sg::cli::test {
namespace {

using sg::test::pactl;

bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The JSON object of `devices --levels --json` whose "name" is `name`.
std::string levelOf(const std::string& json, const std::string& name)
{
    const std::size_t at = json.find("\"name\":\"" + name + "\"");
    if (at == std::string::npos)
        return {};
    const std::size_t begin = json.rfind('{', at);
    return json.substr(begin, json.find('}', at) - begin + 1);
}

double peakOf(const std::string& object)
{
    const std::size_t at = object.find("\"peak_dbfs\":");
    return at == std::string::npos ? 0.0 : std::stod(object.substr(at + 12));
}

std::size_t playbackStreams()
{
    const std::optional<std::string> listing = pactl({"list", "short", "sink-inputs"});
    std::size_t lines = 0;
    for (const char c : listing.value_or(""))
        lines += c == '\n';
    return lines;
}

class InputsPulse : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sg::test::testServerRunning())
            GTEST_SKIP() << "needs the test audio server (SONGGUO_TEST_PULSE)";
    }
    void TearDown() override { (void)pactl({"set-default-source", "mic"}); }
};

TEST_F(InputsPulse, LevelsGiveTheToneOnTheSecondInputAndNoSoundOnTheSilentOne)
{
    sg::test::SpareInput spare("sg_levels_mic");
    ASSERT_TRUE(spare.plugged());
    const SinkTone tone(8, {"sine", "440", "gain", "-12"}, spare.sinkName());
    ASSERT_TRUE(tone.started());
    const ProcessResult levels = runCli({"devices", "--levels", "--seconds", "1", "--json"});
    ASSERT_EQ(levels.exitCode, 0) << levels.err;
    const std::string second = levelOf(levels.out, spare.name());
    const std::string silent = levelOf(levels.out, "mic");
    ASSERT_FALSE(second.empty()) << levels.out;
    ASSERT_FALSE(silent.empty()) << levels.out;
    // Up to 1.3 dB above the tone: PipeWire's resampler, started again when
    // a stream joins the graph, rings for a few samples (parec hears it too).
    EXPECT_GE(peakOf(second), -13.0) << second;
    EXPECT_LE(peakOf(second), -10.5) << second;
    EXPECT_TRUE(holds(second, "\"monitor\":false,")) << second;
    EXPECT_TRUE(holds(second, "\"hears_sound\":true")) << second;
    EXPECT_TRUE(holds(silent, "\"hears_sound\":false")) << silent;
    EXPECT_TRUE(holds(silent, "\"default\":true")) << silent;
    EXPECT_TRUE(holds(levelOf(levels.out, spare.sinkMonitor()), "\"monitor\":true")) << levels.out;

    const ProcessResult plain = runCli({"devices", "--levels", "--seconds", "0.5"});
    EXPECT_TRUE(holds(plain.out, "hears sound\n")) << plain.out;
    EXPECT_TRUE(holds(plain.out, "no sound\n")) << plain.out;
}

TEST_F(InputsPulse, CheckNamesTheSoundOnAnotherInputAndFixMakesItTheDefault)
{
    sg::test::SpareInput spare("sg_other_mic");
    ASSERT_TRUE(spare.plugged());
    const SinkTone tone(12, {"sine", "440", "gain", "-12"}, spare.sinkName());
    ASSERT_TRUE(tone.started());
    const ProcessResult named = runCli({"check", "--seconds", "1", "--json"});
    EXPECT_EQ(named.exitCode, 4) << named.out << named.err;
    EXPECT_TRUE(holds(named.out, "{\"id\":\"sound-on-other-input\",\"text\":")) << named.out;

    const ProcessResult fixed = runCli({"check", "--seconds", "1", "--fix", "--json"});
    EXPECT_TRUE(holds(fixed.out, "\"fixed\":[{\"id\":\"sound-on-other-input\"")) << fixed.out;
    EXPECT_EQ(sg::test::defaultSource(), spare.name());
    EXPECT_EQ(fixed.exitCode, 0) << "heard again on the second input: " << fixed.out;
}

TEST_F(InputsPulse, ListenRefusesTheFeedbackLoopOfTheDefaultSetup)
{
    // mic is a remap of nullsink.monitor and nullsink is the default output.
    const std::size_t before = playbackStreams();
    const ProcessResult refused = runCli({"listen", "--seconds", "1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(holds(refused.err, "feedback")) << refused.err;
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;
    EXPECT_EQ(playbackStreams(), before);
}

TEST_F(InputsPulse, ListenPlaysToASecondOutputAndLeavesNoStreamBehind)
{
    const std::optional<std::string> phones = pactl({"load-module", "module-null-sink", "sink_name=sg_phones"});
    ASSERT_TRUE(phones);
    ASSERT_TRUE(pactl({"set-default-sink", "sg_phones"}));
    const std::size_t before = playbackStreams();
    const ProcessResult timed = runCli({"listen", "--seconds", "1"});
    EXPECT_EQ(timed.exitCode, 0) << timed.err;
    EXPECT_TRUE(holds(timed.out, "latency: ")) << timed.out;
    EXPECT_EQ(playbackStreams(), before);

    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const TestHome home;
        std::optional<ChildProcess> listening = startCli({"listen"}, home);
        ASSERT_TRUE(listening);
        EXPECT_TRUE(sg::test::waitUntil([&] { return playbackStreams() > before; }, std::chrono::seconds(10)))
            << "signal " << signal;
        listening->signal(signal);
        const std::optional<int> status = listening->waitFor(std::chrono::seconds(10));
        EXPECT_EQ(status, std::optional(0)) << "signal " << signal << ": " << listening->err();
        EXPECT_EQ(playbackStreams(), before) << "signal " << signal;
    }
    (void)pactl({"set-default-sink", "nullsink"});
    (void)pactl({"unload-module", phones->substr(0, phones->find_last_not_of("\n ") + 1)});
}

} // namespace
} // namespace sg::cli::test
