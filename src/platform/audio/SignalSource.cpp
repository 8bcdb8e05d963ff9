#include "SignalSource.h"

#include "WavChunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace sg::audio {

namespace {

std::uint32_t readLe(const std::byte* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(p[i]);
    return value;
}

// A looped test signal needs no more; it keeps a file of any size out of memory.
constexpr std::uint64_t kMaxSignalBytes = std::uint64_t{256} << 20;
constexpr std::uint32_t kMaxSignalRate = 384000;

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

} // namespace

void appendSample(double value, int bitsPerSample, std::vector<std::byte>& out)
{
    value = std::clamp(value, -1.0, 1.0);
    if (bitsPerSample == 8) {
        const long s = std::lround(value * 127.0) + 128;
        out.push_back(static_cast<std::byte>(std::clamp(s, 0L, 255L)));
        return;
    }
    const long s = std::clamp(std::lround(value * 32767.0), -32768L, 32767L);
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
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
    // A folder, a device or a pipe is refused before anything is read: an
    // endless stream would otherwise be read until memory runs out.
    std::error_code fileError;
    if (!std::filesystem::is_regular_file(path, fileError)) {
        setError(error, std::filesystem::exists(path, fileError) ? path.string() + " is not a regular file"
                                                                 : "cannot open " + path.string());
        return std::nullopt;
    }
    const std::uint64_t fileSize = std::filesystem::file_size(path, fileError);
    std::ifstream in(path, std::ios::binary);
    if (fileError || !in) {
        setError(error, "cannot open " + path.string());
        return std::nullopt;
    }
    const auto chunks = findWavChunks(in, fileSize);
    if (!chunks || !chunks->isPcm() || (chunks->channels != 1 && chunks->channels != 2) ||
        (chunks->bitsPerSample != 8 && chunks->bitsPerSample != 16) || chunks->sampleRate == 0) {
        setError(error, path.string() + " is not an 8- or 16-bit PCM WAV file");
        return std::nullopt;
    }
    if (chunks->dataLength > kMaxSignalBytes) {
        setError(error, path.string() + " holds more than " + std::to_string(kMaxSignalBytes >> 20) +
                            " MiB of samples, too many for a simulated input");
        return std::nullopt;
    }
    const int channels = chunks->channels;
    const int bits = chunks->bitsPerSample;
    const auto rate = static_cast<int>(std::min<std::uint32_t>(chunks->sampleRate, kMaxSignalRate));
    std::vector<std::byte> bytes(static_cast<std::size_t>(chunks->dataLength));
    in.clear();
    in.seekg(static_cast<std::streamoff>(chunks->dataOffset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    const std::byte* data = bytes.data();
    const std::size_t dataSize = bytes.size();

    SignalSource s;
    s.kind_ = Kind::samples;
    s.samplesChannels_ = channels;
    s.samplesRate_ = rate;
    const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
    const std::size_t count =
        dataSize / bytesPerSample / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels);
    s.samples_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::byte* p = data + i * bytesPerSample;
        if (bits == 8)
            s.samples_.push_back(static_cast<std::int16_t>((std::to_integer<int>(p[0]) - 128) * 256));
        else
            s.samples_.push_back(static_cast<std::int16_t>(readLe(p, 2)));
    }
    return s;
}

std::optional<SignalSource> SignalSource::parse(const std::string& spec, std::string* error)
{
    auto frequency = [&](std::size_t prefix) -> std::optional<double> {
        try {
            std::size_t used = 0;
            const double f = std::stod(spec.substr(prefix), &used);
            if (used == spec.size() - prefix && f > 0 && f < 100000)
                return f;
        } catch (...) {
        }
        setError(error, "invalid frequency in '" + spec + "'");
        return std::nullopt;
    };
    if (spec == "silence")
        return silence();
    if (spec.rfind("sine:", 0) == 0) {
        const auto f = frequency(5);
        return f ? std::optional(sine(*f)) : std::nullopt;
    }
    if (spec.rfind("square:", 0) == 0) {
        const auto f = frequency(7);
        return f ? std::optional(square(*f)) : std::nullopt;
    }
    return wavFile(spec, error);
}

double SignalSource::valueAt(double seconds, int channel) const
{
    switch (kind_) {
    case Kind::silence: return 0.0;
    case Kind::sine: return amplitude_ * std::sin(2.0 * std::numbers::pi * frequency_ * seconds);
    case Kind::square: {
        const double phase = std::fmod(seconds * frequency_, 1.0);
        return phase < 0.5 ? amplitude_ : -amplitude_;
    }
    case Kind::samples: {
        if (samples_.empty())
            return 0.0;
        const std::size_t frames = samples_.size() / static_cast<std::size_t>(samplesChannels_);
        const auto frame = static_cast<std::size_t>(seconds * samplesRate_) % frames;
        const int ch = std::min(channel, samplesChannels_ - 1);
        return samples_[frame * static_cast<std::size_t>(samplesChannels_) + static_cast<std::size_t>(ch)] / 32768.0;
    }
    }
    return 0.0;
}

void SignalSource::render(const PcmFormat& format, std::uint64_t position, std::size_t frames,
                          std::vector<std::byte>& out) const
{
    out.reserve(out.size() + frames * static_cast<std::size_t>(format.blockAlign()));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(position + i) / format.sampleRate;
        for (int ch = 0; ch < format.channels; ++ch)
            appendSample(valueAt(t, ch), format.bitsPerSample, out);
    }
}

} // namespace sg::audio
