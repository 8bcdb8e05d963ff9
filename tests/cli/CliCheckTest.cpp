/*
 * Runs the check command on simulated inputs (a sine, silence, a square wave, a device that goes
 * away) and reads its one-line JSON or its plain-text answer. Parameter tables tie each input to
 * an exit code, a verdict, a peak level and a least count of clipped runs, or to the exact JSON
 * list of causes found with --fix. The other tests pin the plain text written into a pipe, a
 * full-scale peak printed as 0 rather than -0, and a lost device reported as no device.
 */
#include "CliRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sg::cli::test {
namespace {

// The number after "KEY": in the one-line JSON answer.
double jsonNumber(const std::string& json, const std::string& key)
{
    // The leading quote keeps "frames" from matching a longer key that ends the same way; a
    // missing key gives 1e9, far from any expected figure.
    const auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return 1e9;
    // The number starts key.size() + 3 bytes on, past two quotes and the colon: for "frames" that
    // is 6 + 3 = 9. A null value reads as 0, since strtod converts nothing.
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

struct VerdictCase {
    const char* name;
    const char* input;
    int exitCode;
    const char* verdict;
    double peakDbfs;    // expected within 0.5 dB
    double clippedRuns; // at least this many; none when 0
};

void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliCheckVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(CliCheckVerdict, JsonFiguresAndExitCode)
{
    const VerdictCase& c = GetParam();
    const ProcessResult r = runCli({"check", "--input", c.input, "--seconds", "0.5", "--json"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    ASSERT_EQ(lineCount(r.out), 1u) << r.out;
    EXPECT_NE(r.out.find(std::string("\"verdict\":\"") + c.verdict + "\""), std::string::npos) << r.out;
    EXPECT_NEAR(jsonNumber(r.out, "peak_dbfs"), c.peakDbfs, 0.5) << r.out;
    // At least 0.3 s at 44.1 kHz, 13230 frames, must have been read of the 0.5 s asked for.
    EXPECT_GT(jsonNumber(r.out, "frames"), 44100 * 0.3) << r.out;
    // A zero in the table means exactly none, not at least none.
    if (c.clippedRuns == 0)
        EXPECT_EQ(jsonNumber(r.out, "clipped_runs"), 0) << r.out;
    else
        EXPECT_GE(jsonNumber(r.out, "clipped_runs"), c.clippedRuns) << "one run per half period: " << r.out;
}

// Columns: name, --input word, exit code, verdict, peak dBFS within 0.5 dB, least count of clipped
// runs; silence is expected near -120 dBFS.
const VerdictCase kVerdictCases[] = {
    {"SineAtMinus6IsSignal", "sine:1000", 0, "signal", -6.0, 0},
    {"SilenceIsSilent", "silence", 1, "silent", -120.0, 0},
    // 100 Hz for at least 0.3 s, 2 channels: 60 half periods each.
    {"FullScaleSquareIsClipping", "square:100", 2, "clipping", 0.0, 100},
};

INSTANTIATE_TEST_SUITE_P(Table, CliCheckVerdict, ::testing::ValuesIn(kVerdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliCheck, PlainLinesWhenNotATerminal)
{
    // stdout is captured through a pipe here, so the meter must print whole lines, with no
    // carriage returns.
    const ProcessResult r = runCli({"check", "--input", "sine:440", "--seconds", "1.2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << "no meter redraws in a pipe";
    EXPECT_NE(r.out.find("peak   -6.0 dBFS"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("verdict: signal\n"), std::string::npos) << r.out;
}

// A full-scale square peaks a hair below 0 dBFS: the figures read 0, not -0.
TEST(CliCheck, FullScaleReadsZeroNotMinusZero)
{
    const ProcessResult json = runCli({"check", "--input", "square:100", "--seconds", "0.5", "--json"});
    EXPECT_NE(json.out.find("\"peak_dbfs\":0.00,\"rms_dbfs\":0.00,"), std::string::npos) << json.out;
    const ProcessResult text = runCli({"check", "--input", "square:100", "--seconds", "1.2"});
    EXPECT_NE(text.out.find("peak    0.0 dBFS  rms    0.0 dBFS"), std::string::npos) << "the meter: " << text.out;
    EXPECT_NE(text.out.find(": peak 0.0 dBFS, rms 0.0 dBFS,"), std::string::npos) << "the summary: " << text.out;
    // Each find is npos only when "-0.0" is absent; npos + npos wraps to npos - 1, and a hit in
    // either string would make the sum smaller.
    EXPECT_EQ(json.out.find("-0.0") + text.out.find("-0.0"), 2 * std::string::npos) << json.out << text.out;
}

// Without a sound server only the sound's causes are found; nothing to mend.
struct SoundCauseCase {
    const char* name;
    const char* input;
    const char* causes; // the JSON list
};

void PrintTo(const SoundCauseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliCheckCauses : public ::testing::TestWithParam<SoundCauseCase> {};

TEST_P(CliCheckCauses, JsonListsThem)
{
    const SoundCauseCase& c = GetParam();
    const ProcessResult r = runCli({"check", "--input", c.input, "--seconds", "0.5", "--json", "--fix"});
    // "fixed":[] closing the object pins causes as the key just before the last one, and its list
    // must match exactly.
    EXPECT_NE(r.out.find(std::string("\"causes\":") + c.causes + ",\"fixed\":[]}"), std::string::npos) << r.out;
    EXPECT_NE(r.exitCode, 4) << "nothing --fix can mend: " << r.out;
}

const SoundCauseCase kSoundCauseCases[] = {
    {"ToneHasNone", "sine:1000", "[]"},
    {"SilenceHasNoCause", "silence",
     "[{\"id\":\"silent-no-cause\",\"text\":\"silent, with no other cause found: check the microphone's own "
     "switch, the cable and the device's gain\",\"fix\":null}]"},
    {"MainsHum", "sine:50",
     "[{\"id\":\"hum\",\"text\":\"50 Hz mains hum carries 100 % of the sound: most likely a "
     "ground loop\",\"fix\":null}]"},
};

INSTANTIATE_TEST_SUITE_P(Table, CliCheckCauses, ::testing::ValuesIn(kSoundCauseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliCheck, DeviceLostIsNoDevice)
{
    // The simulated device goes away after 0.2 s of a 2 s check, so the run ends with exit 3, the
    // verdict "no device" and a stderr line saying it was lost.
    const ProcessResult r = runCli({"check", "--input", "sine:440,lose-after=0.2", "--seconds", "2", "--json"});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("\"verdict\":\"no device\""), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("lost"), std::string::npos) << r.err;
}

} // namespace
} // namespace sg::cli::test
