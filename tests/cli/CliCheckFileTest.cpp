// `check FILE.wav`: the figures of a whole file, against EBU Tech 3341's
// reference signals (made with sox) and against ffmpeg's ebur128 filter, an
// independent implementation; the formats it reads and those it refuses.
#include "CliRun.h"
#include "WavBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace sg::cli::test {
namespace {

// A stereo 1 kHz sine in pieces of (seconds, dBFS), at 48 kHz, 16 bits, made
// by sox; `effects` are applied to the whole (such as "remix 1 0").
struct Piece {
    // Handed to sox's synth as text through std::to_string, so 20.1 goes as "20.100000".
    double seconds;
    // Handed to sox's gain effect, so -23 gives a sine whose sample peak is -23 dBFS, as the
    // reference rows expect.
    double dbfs;
};

std::string makeSequence(const TempDir& dir, const std::string& name, const std::vector<Piece>& pieces,
                         const std::vector<std::string>& synth = {"sine", "1000"},
                         const std::vector<std::string>& effects = {})
{
    // Gathers every piece's path; sox joins several inputs end to end, and the last path before
    // the effects is its output.
    std::vector<std::string> concat{"sox", "-q"};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // With name "case" and three pieces this gives case-0.wav, case-1.wav and case-2.wav, then
        // case.wav for the whole.
        const std::string piece = dir.file(name + "-" + std::to_string(i) + ".wav");
        std::vector<std::string> argv{"sox", "-q", "-n", "-r",  "48000", "-c",
                                      "2",   "-b", "16", piece, "synth", std::to_string(pieces[i].seconds)};
        // The synth words follow the length and may hold more than a waveform and a frequency, as
        // the between-samples row's phase does.
        argv.insert(argv.end(), synth.begin(), synth.end());
        argv.insert(argv.end(), {"gain", std::to_string(pieces[i].dbfs)});
        // EXPECT rather than ASSERT: gtest's ASSERT cannot be used in a function that returns a
        // value, so a failed sox call is reported and the test goes on.
        EXPECT_EQ(sg::test::runProgram(argv).exitCode, 0) << "sox";
        concat.push_back(piece);
    }
    const std::string file = dir.file(name + ".wav");
    concat.push_back(file);
    // Effects come after the output path, so sox applies them to the joined whole rather than to
    // one piece.
    concat.insert(concat.end(), effects.begin(), effects.end());
    EXPECT_EQ(sg::test::runProgram(concat).exitCode, 0) << "sox";
    return file;
}

// ffmpeg's summary figure after `label` ("I:", "LRA:").
std::optional<double> ffmpegFigure(const std::string& file, const std::string& label)
{
    const ProcessResult r = sg::test::runProgram(
        {"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-af", "ebur128=peak=true", "-f", "null", "-"});
    // rfind takes the last "Summary:", so the running lines ffmpeg writes to stderr before it,
    // which carry the same labels, are skipped.
    const auto summary = r.err.rfind("Summary:");
    if (summary == std::string::npos)
        return std::nullopt;
    std::smatch m;
    const std::string tail = r.err.substr(summary);
    // The label goes into the pattern as written; a silent result reads "-inf", which strtod turns
    // into negative infinity.
    if (!std::regex_search(tail, m, std::regex(label + "\\s+(-?[0-9.]+|-inf)")))
        return std::nullopt;
    return std::strtod(m[1].str().c_str(), nullptr);
}

// An empty optional skips only the comparison: the integrated and true-peak figures must still be
// present in the answer.
struct ReferenceCase {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<std::string> synth;
    std::vector<std::string> effects;
    std::optional<double> integratedLufs; // ±0.1 LU
    std::optional<double> truePeakDbtp;   // +0.2 / -0.4 dB
    std::optional<double> peakDbfs;       // ±0.1 dB
};

// Gives gtest the case's name to print instead of its raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckFileReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(CheckFileReference, ReadsTheReferenceAndAgreesWithFfmpeg)
{
    const ReferenceCase& c = GetParam();
    const TempDir dir;
    const std::string file = makeSequence(dir, "case", c.pieces, c.synth, c.effects);
    // --json makes the answer one line that jsonValue reads; a wrong exit code is reported but the
    // figure checks still run.
    const ProcessResult r = runCli({"check", file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto integrated = jsonValue(r.out, "integrated_lufs");
    // Without an integrated figure the comparisons below, ffmpeg's included, would dereference an
    // empty optional.
    ASSERT_TRUE(integrated) << r.out;
    if (c.integratedLufs) {
        EXPECT_NEAR(*integrated, *c.integratedLufs, 0.1) << r.out;
    }
    const auto truePeak = jsonValue(r.out, "true_peak_dbtp");
    ASSERT_TRUE(truePeak) << r.out;
    if (c.truePeakDbtp) {
        EXPECT_LE(*truePeak, *c.truePeakDbtp + 0.2) << r.out;
        EXPECT_GE(*truePeak, *c.truePeakDbtp - 0.4) << r.out;
    }
    if (c.peakDbfs) {
        // A missing peak_dbfs reads as 0.0, far from every negative expectation, so it fails
        // rather than passing.
        EXPECT_NEAR(jsonValue(r.out, "peak_dbfs").value_or(0.0), *c.peakDbfs, 0.1) << r.out;
    }

    // Every row, including those with no expected integrated value, is also held to ffmpeg's
    // figure within 0.2 LU.
    const auto ffmpegIntegrated = ffmpegFigure(file, "I:");
    ASSERT_TRUE(ffmpegIntegrated) << "ffmpeg's summary";
    EXPECT_NEAR(*integrated, *ffmpegIntegrated, 0.2) << r.out;
    // No row gives an expected loudness range; it is only compared with ffmpeg's, and both must be
    // present.
    const auto ffmpegRange = ffmpegFigure(file, "LRA:");
    const auto range = jsonValue(r.out, "range_lu");
    ASSERT_TRUE(ffmpegRange && range) << r.out;
    EXPECT_NEAR(*range, *ffmpegRange, 0.2) << r.out;
    // ffmpeg's true peak is not compared: between samples it reads 0.5 dB
    // above the reference's -3.0 dBTP, where libebur128 stays within it.
}

// Columns: name, pieces, synth words, effects, then integrated LUFS, true peak dBTP and sample
// peak dBFS. OneChannelAlone keeps the left channel and silences the right, halving the summed
// power, so -23 becomes -26.
const ReferenceCase kReferenceCases[] = {
    {"Case1SineAtMinus23", {{20, -23}}, {"sine", "1000"}, {}, -23.0, -23.0, -23.0},
    {"Case2SineAtMinus33", {{20, -33}}, {"sine", "1000"}, {}, -33.0, -33.0, -33.0},
    {"OneChannelAlone", {{20, -23}}, {"sine", "1000"}, {"remix", "1", "0"}, -26.0, std::nullopt, std::nullopt},
    {"Case3GatedQuietEnds", {{10, -36}, {60, -23}, {10, -36}}, {"sine", "1000"}, {}, -23.0, std::nullopt, std::nullopt},
    {"Case4GatedSilentEnds",
     {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}},
     {"sine", "1000"},
     {},
     -23.0,
     std::nullopt,
     std::nullopt},
    {"Case5LouderMiddle", {{20, -26}, {20.1, -20}, {20, -26}}, {"sine", "1000"}, {}, -23.0, std::nullopt, std::nullopt},
    {"TruePeakOfASine", {{20, -6}}, {"sine", "1000"}, {}, -6.0, -6.0, -6.0},
    // A quarter of the rate at 45°: every sample 3 dB below the peak between them.
    {"TruePeakBetweenSamples", {{20, -3}}, {"sine", "12000", "0", "12.5"}, {}, std::nullopt, -3.0, -6.0},
};

// The name field becomes the test's suffix, so it must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tech3341, CheckFileReference, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A -6 dBFS 1 kHz sine of 2 s in the encoding `soxFormat` gives.
std::string makeTone(const TempDir& dir, const std::string& name, const std::vector<std::string>& soxFormat)
{
    const std::string file = dir.file(name);
    std::vector<std::string> argv{"sox", "-q", "-n"};
    // The format words sit between -n and the output path, so they describe the file written;
    // without -t sox takes its type from the name's extension.
    argv.insert(argv.end(), soxFormat.begin(), soxFormat.end());
    argv.insert(argv.end(), {file, "synth", "2", "sine", "1000", "gain", "-6"});
    EXPECT_EQ(sg::test::runProgram(argv).exitCode, 0) << "sox";
    return file;
}

// The same sound as an RF64 file, as `record` writes a take past 4 GiB.
std::string asRf64(const TempDir& dir, const std::string& wav)
{
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t data = 44; // sox's 16-bit stereo header
    // Everything past the header is sample data: 2 s at 44.1 kHz in 16-bit stereo is 2 × 44100 × 4
    // = 352800 bytes.
    const std::uint64_t dataSize = bytes.size() - data;
    sg::test::Bytes out;
    // dataSize / 4 counts four-byte 16-bit stereo frames, 88200 for the 2 s tone; channels, rate
    // and bits are fixed here, so only input in that form converts correctly.
    out.rf64Header(dataSize + 72, dataSize, dataSize / 4, 2, 44100, 16);
    const std::string file = dir.file("take.rf64.wav");
    std::ofstream o(file, std::ios::binary);
    o.write(reinterpret_cast<const char*>(out.get().data()), static_cast<std::streamsize>(out.get().size()));
    // The samples are copied unchanged from just past the old header.
    o.write(bytes.data() + data, static_cast<std::streamsize>(dataSize));
    return file;
}

struct FormatCase {
    const char* name;
    std::vector<std::string> soxFormat;
    int channels;
    int sampleRate;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckFileFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckFileFormat, ReadsIt)
{
    const FormatCase& c = GetParam();
    const TempDir dir;
    const std::string file = makeTone(dir, "tone.wav", c.soxFormat);
    const ProcessResult r = runCli({"check", file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // One 0.3 dB tolerance serves every row, the 8-bit unsigned one included.
    EXPECT_NEAR(jsonValue(r.out, "peak_dbfs").value_or(0.0), -6.0, 0.3) << r.out;
    EXPECT_EQ(jsonValue(r.out, "channels"), c.channels) << r.out;
    EXPECT_EQ(jsonValue(r.out, "sample_rate"), c.sampleRate) << r.out;
    // Every tone is 2 s whatever its rate; 0.01 s is 80 frames at the lowest rate, 8000 Hz.
    EXPECT_NEAR(jsonValue(r.out, "seconds").value_or(0.0), 2.0, 0.01) << r.out;
    EXPECT_NE(r.out.find("\"level\":\"good\""), std::string::npos) << r.out;
    // A file check has no device: device is null and the file key follows it directly.
    EXPECT_NE(r.out.find("\"device\":null,\"file\":"), std::string::npos) << r.out;
}

const FormatCase kFormatCases[] = {
    {"TakeFormat", {"-r", "44100", "-c", "2", "-b", "16"}, 2, 44100},
    {"MonoEightBitUnsigned", {"-r", "8000", "-c", "1", "-b", "8", "-e", "unsigned-integer"}, 1, 8000},
    {"Mono11025", {"-r", "11025", "-c", "1", "-b", "16"}, 1, 11025},
    {"Float32", {"-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point"}, 2, 48000},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckFileFormat, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckFile, ReadsRf64)
{
    const TempDir dir;
    // The RF64 copy is made from a tone in the one form asRf64 handles.
    const std::string file = asRf64(dir, makeTone(dir, "tone.wav", {"-r", "44100", "-c", "2", "-b", "16"}));
    const ProcessResult r = runCli({"check", file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NEAR(jsonValue(r.out, "peak_dbfs").value_or(0.0), -6.0, 0.3) << r.out;
    EXPECT_NEAR(jsonValue(r.out, "seconds").value_or(0.0), 2.0, 0.01) << r.out;
}

TEST(CheckFile, PlainTextHasTheFigures)
{
    const TempDir dir;
    const std::string file = makeTone(dir, "tone.wav", {"-r", "44100", "-c", "2", "-b", "16"});
    const ProcessResult r = runCli({"check", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"loudness: momentary ", "noise floor: ", "level: good\n", "verdict: signal\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in " << r.out;
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> soxFormat; // empty: not sound at all
    int exitCode;
    const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CheckFileRefused, ClearErrorAndExitCode)
{
    const RefusedCase& c = GetParam();
    const TempDir dir;
    // Starts as a path never created, which the Missing row uses as it is.
    std::string file = dir.file("missing.wav");
    if (!c.soxFormat.empty()) {
        // A format starting with -t names AIFF here, so the file gets an .aiff name that agrees
        // with it.
        file = makeTone(dir, c.soxFormat.front() == "-t" ? "tone.aiff" : "tone.wav", c.soxFormat);
    } else if (c.exitCode == 65) {
        file = dir.file("notes.wav");
        std::ofstream(file) << "not a sound file at all\n";
    }
    const ProcessResult r = runCli({"check", file, "--json"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no figures of a file not read";
}

const RefusedCase kRefusedCases[] = {
    {"TwentyFourBit", {"-r", "48000", "-c", "2", "-b", "24"}, 65, "does not read (format tag 1, 2 channels, 24 bits)"},
    {"Aiff", {"-t", "aiff", "-r", "48000", "-c", "2", "-b", "16"}, 65, "is not a RIFF or RF64 WAVE file"},
    {"Text", {}, 65, "is not a RIFF or RF64 WAVE file"},
    {"Missing", {}, 66, "cannot read "},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckFileRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckFile, TakesNoOptionOfAnInput)
{
    // take.wav is never created, so exit 64 rather than 66 shows each live-input option is refused
    // before any file matters.
    for (const char* option : {"--fix", "--seconds=2", "--device=0", "--input=silence"}) {
        const ProcessResult r = runCli({"check", "take.wav", option});
        EXPECT_EQ(r.exitCode, 64) << option;
        EXPECT_NE(r.err.find("check FILE.wav takes no option but --json"), std::string::npos) << r.err;
    }
}

// Every answer has the same keys, "no device" too, with null for what is not known.
TEST(CheckJson, NoDeviceHasEveryKey)
{
    const TempDir dir;
    const std::string file = makeTone(dir, "tone.wav", {"-r", "44100", "-c", "2", "-b", "16"});
    const ProcessResult figures = runCli({"check", file, "--json"});
    // A simulated input with device 5 finds no device and exits 3, yet must still print the full
    // set of keys.
    const ProcessResult none = runCli({"check", "--input", "sine:440", "--device", "5", "--json"});
    EXPECT_EQ(none.exitCode, 3) << none.out;
    const std::regex key("\"([a-z_]+)\":");
    // Keys are collected in order of appearance, so both their names and their order must match.
    auto keysOf = [&](const std::string& json) {
        std::vector<std::string> keys;
        for (auto it = std::sregex_iterator(json.begin(), json.end(), key); it != std::sregex_iterator(); ++it)
            keys.push_back((*it)[1]);
        return keys;
    };
    EXPECT_EQ(keysOf(none.out), keysOf(figures.out)) << none.out << figures.out;
    EXPECT_NE(none.out.find("\"peak_dbfs\":null"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("\"causes\":[]"), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("\"error\":null"), std::string::npos) << "it says why: " << none.out;
    // The same key comparison is repeated with --fix on both sides.
    const ProcessResult fixed = runCli({"check", "--input", "sine:440", "--seconds", "0.5", "--json", "--fix"});
    const ProcessResult noneFixed = runCli({"check", "--input", "sine:440", "--device", "5", "--json", "--fix"});
    EXPECT_EQ(keysOf(noneFixed.out), keysOf(fixed.out)) << noneFixed.out << fixed.out;
}

} // namespace
} // namespace sg::cli::test
