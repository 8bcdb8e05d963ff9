// The spectral flatness that tells broadband noise from a tone or a hum.
#include "RoomTone.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace sg::monitor {

namespace {

constexpr double kBinHz = 50.0; // the bins are at most this wide
// Broadband noise puts at least this share of its power in the band: a tone
// above it (at a quarter of 48 kHz) leaves only flat leakage there.
constexpr double kBandShare = 0.2;

// In place, radix 2; `x.size()` is a power of two.
void fft(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k];
                const std::complex<double> v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

double spectralFlatness(std::span<const std::int16_t> samples, int sampleRate, double lowHz, double highHz)
{
    std::size_t size = 16;
    while (static_cast<double>(sampleRate) / static_cast<double>(size) > kBinHz)
        size <<= 1;
    if (samples.size() < size || sampleRate <= 0)
        return 0.0;
    const double binHz = static_cast<double>(sampleRate) / static_cast<double>(size);
    const auto low = static_cast<std::size_t>(std::ceil(lowHz / binHz));
    const auto high = std::min(size / 2 - 1, static_cast<std::size_t>(std::floor(highHz / binHz)));
    if (low >= high)
        return 0.0;

    std::vector<double> hann(size);
    for (std::size_t i = 0; i < size; ++i)
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size));
    std::vector<double> power(high - low + 1, 0.0);
    double whole = 0.0; // every bin but the constant one
    std::vector<std::complex<double>> x(size);
    for (std::size_t start = 0; start + size <= samples.size(); start += size / 2) {
        for (std::size_t i = 0; i < size; ++i)
            x[i] = hann[i] * samples[start + i];
        fft(x);
        for (std::size_t k = low; k <= high; ++k)
            power[k - low] += std::norm(x[k]);
        for (std::size_t k = 1; k <= size / 2; ++k)
            whole += std::norm(x[k]);
    }
    double sum = 0.0;
    double logSum = 0.0;
    for (const double p : power) {
        if (p <= 0.0)
            return 0.0; // a band without any power is not broadband
        sum += p;
        logSum += std::log(p);
    }
    if (sum < kBandShare * whole)
        return 0.0;
    const auto bands = static_cast<double>(power.size());
    return std::exp(logSum / bands) / (sum / bands);
}

} // namespace sg::monitor
