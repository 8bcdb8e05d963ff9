/*
 * Records a PulseAudio source through a parec child process and tests what it heard for a tone.
 * The constructor starts parec and a reader thread. run decodes the raw stereo stream, keeps only
 * the left channel and stores it as time-stamped pieces under mutex_. samples, waitUntilSteady and
 * waitForTone read those pieces from other threads. toneBlocks cuts samples into 100 ms blocks and
 * counts those that are loud enough and made mostly of the given frequency, using a Goertzel
 * filter. stop ends parec and joins the thread; the destructor calls it.
 */
#include "ToneCapture.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>

namespace sg::test {

namespace {

constexpr std::size_t kBlock = ToneCapture::kRate / 10; // 100 ms

// Share of the block's energy at `frequency` (1 for a pure sine with a whole
// number of periods in the block).
double shareAt(const std::int16_t* x, std::size_t n, double frequency)
{
    // A Goertzel filter: power is the squared magnitude at `frequency`. For a sine of amplitude A
    // over whole periods, power is (A·n/2)² and energy is n·A²/2, so 2·power/(n·energy) comes out
    // as 1.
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
    // A silent block has zero energy and returns 0 instead of dividing by zero.
    return energy > 0 ? 2 * power / (static_cast<double>(n) * energy) : 0;
}

} // namespace

ToneCapture::ToneCapture(const std::string& source)
{
    // The format matches what run decodes: 16-bit little-endian stereo at 44100 Hz. The 10 ms
    // latency makes pieces arrive often enough that their arrival times follow wall time.
    parec_ = ChildProcess::startPiped({"parec", "--raw", "--latency-msec=10", "--format=s16le", "--rate=44100",
                                       "--channels=2", "--device=" + source});
    // On failure the reason is left in error_ and no thread is started.
    if (!parec_) {
        error_ = "parec could not be started";
        return;
    }
    ok_ = true;
    // The pipe descriptor is copied into the lambda before the thread starts, so run never reads
    // parec_.
    thread_ = std::thread([this, pipe = parec_->outputPipe()] { run(pipe); });
}

ToneCapture::~ToneCapture()
{
    stop();
}

void ToneCapture::stop()
{
    // parec is ended before the join, because the reader returns only once the pipe reports its
    // end.
    if (parec_)
        parec_->end();
    if (thread_.joinable()) {
        thread_.join(); // parec is gone: its pipe ends
    }
    // A second call, such as the destructor's after an explicit stop, finds no parec and no
    // joinable thread, and does nothing.
    parec_.reset();
}

void ToneCapture::run(int pipe)
{
    // With kRate at 44100 this is 441 frames of 4 bytes, or 1764 bytes.
    constexpr std::size_t kPieceBytes = kRate / 100 * 4; // 10 ms of 2 channels, 16 bit
    std::vector<char> bytes;
    std::vector<char> buffer(kPieceBytes);
    for (;;) {
        const ssize_t got = read(pipe, buffer.data(), buffer.size());
        // 0 means the stream has ended and a negative value means an error. Only EINTR is retried.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
        // A read can stop part-way through a frame, so whole is rounded down to a multiple of 4.
        // From 1766 bytes, 1764 are decoded and 2 are kept for the next read.
        const std::size_t whole = bytes.size() - bytes.size() % 4;
        // The time stamp is the moment the bytes were received, not the moment they were played.
        Piece piece{Clock::now(), {}};
        for (std::size_t i = 0; i < whole; i += 4) {
            // Each frame is left low, left high, right low, right high; only the left sample is
            // decoded.
            piece.left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole));
        std::lock_guard lock(mutex_);
        pieces_.push_back(std::move(piece));
    }
}

std::vector<std::int16_t> ToneCapture::samples(Clock::time_point from, Clock::time_point to) const
{
    std::vector<std::int16_t> out;
    std::lock_guard lock(mutex_);
    for (const auto& piece : pieces_) {
        // The time range is half-open, and each piece is taken whole or not at all, by its arrival
        // time.
        if (piece.arrived >= from && piece.arrived < to) {
            out.insert(out.end(), piece.left.begin(), piece.left.end());
        }
    }
    return out;
}

int ToneCapture::toneBlocks(const std::vector<std::int16_t>& samples, double frequency, double minShare)
{
    int count = 0;
    // A tail shorter than a block is ignored: 10000 samples make two blocks of 4410, and 1180
    // samples are left over.
    for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock) {
        double energy = 0;
        for (std::size_t i = at; i < at + kBlock; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        const double rms = std::sqrt(energy / kBlock);
        // An RMS above 1000 out of a full scale of 32767 rules out near-silence, whose frequency
        // share would mean nothing.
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
        // The value is widened to int before abs, so -32768 gives 32768 without overflow.
        top = std::max(top, std::abs(static_cast<int>(s)));
    }
    return top;
}

bool ToneCapture::waitUntilSteady(std::chrono::milliseconds limit) const
{
    using namespace std::chrono_literals;
    const auto end = Clock::now() + limit;
    int steadyChecks = 0;
    // Three checks in a row, 100 ms apart, must each find between 0.4 and 0.6 of a second of
    // samples in the last 500 ms. With kRate at 44100 that is 17640 to 26460 samples. Any unsteady
    // check resets the count, and the result is false if the limit runs out first.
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
        // All captured samples are checked every 20 ms, and a single block of the tone is enough.
        if (toneBlocks(samples(), frequency) > 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace sg::test
