/*
 * Builds test signals and turns them into PCM bytes for the simulated input. A SignalSource comes
 * from one of the factories or from parse, which picks a kind from the spec text and treats
 * anything else as a WAV path. render then appends frames in a port's format: generated kinds go
 * through valueAt, file samples through renderSamples, which loops them and maps the port's frame
 * position onto the file's rate. appendSample and appendPcmSample write one sample as 8-bit
 * unsigned or 16-bit signed little-endian.
 */
#include "SignalSource.h"

#include "DecimalText.h"
#include "LittleEndian.h"
#include "SoundPlayer.h"
#include "WavChunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

namespace sg::audio {

namespace {

// A looped test signal needs no more; it keeps a file of any size out of memory.
constexpr std::uint64_t kMaxSignalBytes = std::uint64_t{256} << 20;

// Callers pass null when they do not want the message.
void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

void appendSample(double value, int bitsPerSample, std::vector<std::byte>& out)
{
    // Clamping first keeps a value past full scale, such as a sine with amplitude above 1, from
    // rounding outside the sample range.
    value = std::clamp(value, -1.0, 1.0);
    if (bitsPerSample == 8) {
        // 8-bit samples are unsigned with 128 as zero: 1.0 gives 255, 0.0 gives 128 and -1.0 gives
        // 1.
        const long s = std::lround(value * 127.0) + 128;
        out.push_back(static_cast<std::byte>(std::clamp(s, 0L, 255L)));
        return;
    }
    // Values in [-1, 1] map to -32767..32767; the clamp only guards rounding.
    const long s = std::clamp(std::lround(value * 32767.0), -32768L, 32767L);
    // Going through int16_t keeps the two's-complement bit pattern, which is then written low byte
    // first.
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
    out.push_back(static_cast<std::byte>(u & 0xFF));
    out.push_back(static_cast<std::byte>(u >> 8));
}

void appendPcmSample(std::int16_t sample, int bitsPerSample, std::vector<std::byte>& out)
{
    if (bitsPerSample == 8) {
        // Keeps the high byte, moved into unsigned range: -32768 gives 0, 0 gives 128 and 32767
        // gives 255.
        out.push_back(static_cast<std::byte>((sample >> 8) + 128));
        return;
    }
    const auto u = static_cast<std::uint16_t>(sample);
    out.push_back(static_cast<std::byte>(u & 0xFF));
    out.push_back(static_cast<std::byte>(u >> 8));
}

SignalSource SignalSource::silence()
{
    return {};
}

SignalSource SignalSource::sine(double frequencyHz, double amplitude)
{
    SignalSource s;
    s.kind_ = Kind::sine;
    s.frequency_ = frequencyHz;
    s.amplitude_ = amplitude;
    return s;
}

SignalSource SignalSource::square(double frequencyHz, double amplitude)
{
    SignalSource s;
    s.kind_ = Kind::square;
    s.frequency_ = frequencyHz;
    s.amplitude_ = amplitude;
    return s;
}

std::optional<SignalSource> SignalSource::wavFile(const std::filesystem::path& path, std::string* error)
{
    WavRefusal refusal{};
    std::optional<WavFrameReader> reader = WavFrameReader::open(path, &refusal);
    if (!reader) {
        switch (refusal) {
        case WavRefusal::unreadable: setError(error, "cannot open " + path.string()); break;
        case WavRefusal::notRegular: setError(error, path.string() + " is not a regular file"); break;
        case WavRefusal::notPlayable:
            setError(error, path.string() + " is not an 8- or 16-bit PCM WAV file of 1 or 2 channels at 1 to " +
                                std::to_string(kMaxPlayableRate) + " Hz");
            break;
        }
        return std::nullopt;
    }
    // The size is checked before the buffer is allocated, so an oversized file is refused without
    // reserving its bytes.
    if (reader->remaining() > kMaxSignalBytes) {
        setError(error, path.string() + " holds more than " + std::to_string(kMaxSignalBytes >> 20) +
                            " MiB of samples, too many for a simulated input");
        return std::nullopt;
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(reader->remaining()));
    // read may return fewer bytes than remaining(), so the vector shrinks to what was actually
    // read.
    bytes.resize(reader->read(bytes));

    // 8-bit samples are kept as 16-bit ones of the same value: both sizes
    // render back to the file's own bytes.
    SignalSource s;
    s.kind_ = Kind::samples;
    s.samplesChannels_ = reader->format().channels;
    s.samplesRate_ = reader->format().sampleRate;
    const bool eightBit = reader->format().bitsPerSample == 8;
    // With 16-bit data, a trailing odd byte is dropped by the division.
    const std::size_t count = bytes.size() / (eightBit ? 1 : 2);
    s.samples_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // An 8-bit byte b becomes (b - 128) * 256: byte 0 gives -32768, 128 gives 0 and 255 gives
        // 32512; appendPcmSample's high byte plus 128 turns these back into 0, 128 and 255.
        if (eightBit)
            s.samples_.push_back(static_cast<std::int16_t>((std::to_integer<int>(bytes[i]) - 128) * 256));
        else
            s.samples_.push_back(readSample16(&bytes[2 * i]));
    }
    return s;
}

std::optional<SignalSource> SignalSource::parse(const std::string& spec, std::string* error)
{
    auto frequency = [&](std::size_t prefix) -> std::optional<double> {
        const std::optional<double> f = parseDecimal(std::string_view(spec).substr(prefix));
        // The frequency must lie strictly between 0 and 100000 Hz; text after the prefix that does
        // not parse gets the same message.
        if (f && *f > 0 && *f < 100000)
            return f;
        setError(error, "invalid frequency in '" + spec + "'");
        return std::nullopt;
    };
    if (spec == "silence")
        return silence();
    // rfind at position 0 tests for a prefix; 5 and 7 are the lengths of "sine:" and "square:".
    if (spec.rfind("sine:", 0) == 0) {
        const auto f = frequency(5);
        return f ? std::optional(sine(*f)) : std::nullopt;
    }
    if (spec.rfind("square:", 0) == 0) {
        const auto f = frequency(7);
        return f ? std::optional(square(*f)) : std::nullopt;
    }
    // Any other text, including a misspelled kind, is tried as a file path, so its error message
    // comes from wavFile.
    return wavFile(spec, error);
}

double SignalSource::valueAt(double seconds) const
{
    switch (kind_) {
    case Kind::silence: return 0.0;
    case Kind::sine: return amplitude_ * std::sin(2.0 * std::numbers::pi * frequency_ * seconds);
    case Kind::square: {
        // The fractional part of seconds times frequency is the place in the cycle. At 1000 Hz and
        // 0.0004 s the phase is 0.4, so the output is +amplitude; at 0.0007 s it is 0.7, so the
        // output is -amplitude.
        const double phase = std::fmod(seconds * frequency_, 1.0);
        return phase < 0.5 ? amplitude_ : -amplitude_;
    }
    case Kind::samples: return 0.0; // a file's samples are rendered as they are (renderSamples)
    }
    return 0.0;
}

void SignalSource::render(const PcmFormat& format, std::uint64_t position, std::size_t frames,
                          std::vector<std::byte>& out) const
{
    out.reserve(out.size() + frames * static_cast<std::size_t>(format.blockAlign()));
    // A samples source whose file held no data falls through to valueAt, which returns 0, so it
    // renders as silence.
    if (kind_ == Kind::samples && !samples_.empty()) {
        renderSamples(format, position, frames, out);
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // Time comes from the absolute frame position, so the phase continues across calls. The
        // same value is written to every channel.
        const double value = valueAt(static_cast<double>(position + i) / format.sampleRate);
        for (int ch = 0; ch < format.channels; ++ch)
            appendSample(value, format.bitsPerSample, out);
    }
}

// The file's samples as they are: frame n of the port is the file's frame
// heard at that moment (integer arithmetic, so that at the file's own rate
// it is exactly frame n), and a sample is converted only when the port's
// size differs from the file's.
void SignalSource::renderSamples(const PcmFormat& format, std::uint64_t position, std::size_t frames,
                                 std::vector<std::byte>& out) const
{
    // render calls this only when samples_ is not empty.
    const auto fileFrames = static_cast<std::uint64_t>(samples_.size() / static_cast<std::size_t>(samplesChannels_));
    const auto fileRate = static_cast<std::uint64_t>(samplesRate_);
    const auto portRate = static_cast<std::uint64_t>(format.sampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        // Integer arithmetic maps the port frame onto the file. A 22050 Hz file on a 44100 Hz port
        // gives 3 * 22050 / 44100 = 1 for port frame 3, so each file frame is repeated twice. The
        // modulo loops the file.
        const std::uint64_t frame = (position + i) * fileRate / portRate % fileFrames;
        for (int ch = 0; ch < format.channels; ++ch) {
            // A mono file feeds every port channel. A stereo file on a mono port uses only its
            // first channel.
            const int fileChannel = std::min(ch, samplesChannels_ - 1);
            const std::int16_t sample = samples_[frame * static_cast<std::uint64_t>(samplesChannels_) +
                                                 static_cast<std::uint64_t>(fileChannel)];
            appendPcmSample(sample, format.bitsPerSample, out);
        }
    }
}

} // namespace sg::audio
