#include "ToneCapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sg::test {

namespace {

constexpr std::size_t kBlock = ToneCapture::kRate / 10; // 100 ms

// Share of the block's energy at `frequency` (1 for a pure sine with a whole
// number of periods in the block).
double shareAt(const std::int16_t* x, std::size_t n, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / ToneCapture::kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    double energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += static_cast<double>(x[i]) * x[i];
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return energy > 0 ? 2 * power / (static_cast<double>(n) * energy) : 0;
}

} // namespace

ToneCapture::ToneCapture(const std::string& source)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    const auto max = static_cast<std::uint32_t>(-1);
    const pa_buffer_attr attr{max, max, max, max, static_cast<std::uint32_t>(kRate / 100 * 4)};
    int error = 0;
    pa_simple* simple = pa_simple_new(nullptr, "songguo-tests", PA_STREAM_RECORD, source.c_str(), "capture", &spec,
                                      nullptr, &attr, &error);
    if (!simple) {
        error_ = pa_strerror(error);
        return;
    }
    simple_ = simple;
    ok_ = true;
    thread_ = std::thread([this] { run(); });
}

ToneCapture::~ToneCapture()
{
    stop();
    if (simple_) {
        pa_simple_free(static_cast<pa_simple*>(simple_));
    }
}

void ToneCapture::stop()
{
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ToneCapture::run()
{
    auto* simple = static_cast<pa_simple*>(simple_);
    std::vector<std::int16_t> frames(kRate / 100 * 2);
    while (!stopping_) {
        int error = 0;
        if (pa_simple_read(simple, frames.data(), frames.size() * sizeof(std::int16_t), &error) < 0) {
            return;
        }
        Piece piece{Clock::now(), {}};
        for (std::size_t i = 0; i < frames.size(); i += 2) {
            piece.left.push_back(frames[i]);
        }
        std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
    }
}

std::vector<std::int16_t> ToneCapture::samples(Clock::time_point from, Clock::time_point to) const
{
    std::vector<std::int16_t> out;
    std::lock_guard lock(mutex_);
    for (const auto& piece : pieces_) {
        if (piece.arrived >= from && piece.arrived < to) {
            out.insert(out.end(), piece.left.begin(), piece.left.end());
        }
    }
    return out;
}

int ToneCapture::toneBlocks(const std::vector<std::int16_t>& samples, double frequency, double minShare)
{
    int count = 0;
    for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
        double energy = 0;
        for (std::size_t i = at; i < at + kBlock; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        const double rms = std::sqrt(energy / kBlock);
        if (rms > 1000 && shareAt(samples.data() + at, kBlock, frequency) >= minShare) {
            ++count;
        }
    }
    return count;
}

int ToneCapture::peak(const std::vector<std::int16_t>& samples)
{
    int top = 0;
    for (auto s : samples) {
        top = std::max(top, std::abs(static_cast<int>(s)));
    }
    return top;
}

bool ToneCapture::waitUntilSteady(std::chrono::milliseconds limit) const
{
    using namespace std::chrono_literals;
    const auto end = Clock::now() + limit;
    int steadyChecks = 0;
    while (Clock::now() < end && steadyChecks < 3) {
        std::this_thread::sleep_for(100ms);
        const auto now = Clock::now();
        // Half a second of wall time should have brought half a second of sound.
        const auto received = samples(now - 500ms, now).size();
        const bool steady = received >= kRate * 4 / 10 && received <= kRate * 6 / 10;
        steadyChecks = steady ? steadyChecks + 1 : 0;
    }
    return steadyChecks >= 3;
}

bool ToneCapture::waitForTone(double frequency, std::chrono::milliseconds limit) const
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (toneBlocks(samples(), frequency) > 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace sg::test
