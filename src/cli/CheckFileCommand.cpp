// `check FILE.wav`: the figures and the sound's causes of a saved take,
// read as fast as the disk gives it.
#include "CheckReport.h"
#include "Commands.h"
#include "ExitCodes.h"
#include "monitor/InputDiagnosis.h"
#include "monitor/LevelMeter.h"
#include "monitor/SoundFigures.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/audio/WavChunks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace sg::cli {

namespace {

// Each read takes up to 64 KiB; the int16 buffer holds that many samples, so 8-bit data, one byte
// per sample, still fits after widening.
constexpr std::size_t kReadBytes = 64 * 1024;

// Why the file is not one `check` reads, as one line.
std::string whyUnreadable(const std::string& file, int& exitCode)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    // A file that is missing, unreadable or not a regular file is an input error; the message uses
    // the filesystem error when there is one, and errno otherwise.
    if (error || !in || !std::filesystem::is_regular_file(file, error)) {
        exitCode = kExitNoInput;
        return "cannot read " + file + ": " + (error ? error.message() : std::string(std::strerror(errno)));
    }
    // From here the file opens but its content is the problem, so the exit code says data error.
    exitCode = kExitDataError;
    const auto chunks = audio::findWavChunks(in, size);
    if (!chunks)
        return file + " is not a RIFF or RF64 WAVE file";
    char text[256];
    // The subformat, when nonzero, is shown in place of the format tag.
    std::snprintf(text, sizeof text,
                  "%s holds sound that check does not read (format tag %u, %d channels, %d bits); it reads 8- and "
                  "16-bit PCM and 32-bit float of 1 or 2 channels",
                  file.c_str(), static_cast<unsigned>(chunks->subFormat ? chunks->subFormat : chunks->formatTag),
                  chunks->channels, chunks->bitsPerSample);
    return text;
}

std::int16_t pcmOfFloat(float sample)
{
    // Scales to int16 and clamps: 1.0 gives 32768, held at 32767, and -1.0 gives -32768.
    return static_cast<std::int16_t>(std::clamp(std::lround(sample * 32768.0f), -32768L, 32767L));
}

} // namespace

int runCheckFile(const CommandLine& line)
{
    // A failed open is explained afterwards by probing the file again, which also picks the exit
    // code.
    auto reader = audio::WavFrameReader::open(line.file, nullptr, audio::WavFrameReader::Samples::pcmOrFloat);
    if (!reader) {
        int exitCode = kExitDataError;
        printError(whyUnreadable(line.file, exitCode));
        return exitCode;
    }
    const audio::PcmFormat format = reader->format();
    monitor::LevelMeter meter(format.channels, format.sampleRate);
    monitor::SoundMeter sound(format.channels, format.sampleRate);
    std::vector<std::byte> bytes(kReadBytes);
    std::vector<std::int16_t> pcm(kReadBytes);
    std::vector<float> floats(kReadBytes / sizeof(float));
    while (const std::size_t got = reader->read(bytes)) {
        if (reader->floatSamples()) {
            const std::size_t count = got / sizeof(float);
            std::memcpy(floats.data(), bytes.data(), got);
            for (std::size_t i = 0; i < count; ++i)
                pcm[i] = pcmOfFloat(floats[i]);
            meter.add(std::span(pcm.data(), count));
            // Float data feeds the sound meter both as floats and as the converted int16, while
            // the level meter sees only the int16.
            sound.add(std::span(floats.data(), count), std::span(pcm.data(), count));
        } else if (format.bitsPerSample == 8) {
            for (std::size_t i = 0; i < got; ++i)
                pcm[i] = static_cast<std::int16_t>((std::to_integer<int>(bytes[i]) - 128) * 256);
            meter.add(std::span(pcm.data(), got));
            sound.add(std::span<const std::int16_t>(pcm.data(), got));
        } else {
            const std::size_t count = got / sizeof(std::int16_t);
            std::memcpy(pcm.data(), bytes.data(), got);
            meter.add(std::span(pcm.data(), count));
            sound.add(std::span<const std::int16_t>(pcm.data(), count));
        }
    }

    CheckReport report;
    report.file = line.file;
    report.format = format;
    report.total = meter.total();
    report.sound = sound.figures();
    // With no frames the verdict is silent without asking judge.
    report.verdict = report.total->frames ? judge(*report.total) : monitor::Verdict::silent;
    // The sound's causes only: a file has no server.
    report.causes = monitor::diagnose({nullptr, "", report.total, report.sound});
    if (line.json)
        std::printf("%s\n", checkJson(report).c_str());
    else
        printCheckText(report);
    return checkExitCode(report);
}

} // namespace sg::cli
