#pragma once

#include "LevelMeter.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sg::monitor {

// The room tone and the loud part of a stretch of sound, from its 400 ms
// windows (one every 100 ms). A figure not known yet (less than one window
// heard, or no window loud enough for a ratio) is empty.
struct RoomToneFigures {
    std::optional<double> noiseFloorDbfs; // RMS of the quietest window, floored at -120
    std::optional<double> speechDbfs;     // RMS of the loud part
    std::optional<double> speechPeakDbfs; // its peak: what the level verdict reads
    std::optional<double> snrDb;          // loud part over the floor, while a window stands out
    // The quietest window is broadband noise, not a tone, hum or digital
    // silence: its spectral flatness over 100 Hz–8 kHz.
    double floorFlatness = 0.0;
    bool floorIsNoise = false;
};

// Finds the room tone of interleaved 16-bit sound as it is added: over the
// last `spanSeconds` (a live readout), or over everything added (0: a file,
// with memory that stays the same for any length). Not thread-safe.
class RoomTone {
public:
    static constexpr double kWindowSeconds = 0.4;
    static constexpr int kStepsPerWindow = 4; // a window every 100 ms
    static constexpr double kFloorDbfs = LevelMeter::kFloorDbfs;
    static constexpr double kLoudAboveFloorDb = 10.0;
    static constexpr double kBroadbandFlatness = 0.3;
    static constexpr double kFlatnessLowHz = 100.0;
    static constexpr double kFlatnessHighHz = 8000.0;

    RoomTone(int channels, int sampleRate, double spanSeconds = 0.0);

    void add(std::span<const std::int16_t> interleaved);
    [[nodiscard]] RoomToneFigures figures() const;

private:
    struct Window {
        double meanSquare = 0.0; // over full scale squared
        int peak = 0;            // 0..32768
        std::uint64_t end = 0;   // the mono sample after its last
        std::size_t bin = 0;     // its 0.1 dB step of RMS
    };
    // What the windows of one 0.1 dB step of RMS add up to.
    struct Bin {
        std::uint64_t windows = 0;
        double meanSquares = 0.0;
        int peak = 0;

        void add(const Bin& other);
    };
    static constexpr int kBinsPerDb = 10;
    static constexpr std::size_t kBins = 120 * kBinsPerDb + 1;
    using Histogram = std::array<Bin, kBins>;
    // What the windows from a 0.1 dB step of RMS upwards add up to.
    using PartFrom = std::function<Bin(std::size_t firstBin)>;

    void closeStep();
    void addWindow(Window window);
    [[nodiscard]] double flatnessOf(const Window& window) const;
    [[nodiscard]] static RoomToneFigures figuresOf(const PartFrom& partFrom, const Window& quietest, double flatness);
    [[nodiscard]] RoomToneFigures spanFigures() const;

    int channels_;
    int sampleRate_;
    std::size_t stepFrames_;
    std::size_t windowFrames_;
    bool whole_;

    // The step being read.
    std::size_t nextChannel_ = 0;
    std::int32_t frameSum_ = 0;
    std::size_t stepRead_ = 0;
    double stepSquares_ = 0.0;
    int stepPeak_ = 0;
    struct Step {
        double squares;
        int peak;
    };
    std::deque<Step> steps_; // the newest kStepsPerWindow

    // The channels' mix, the newest samples in a ring, for the spectrum of
    // the quietest window.
    std::vector<std::int16_t> mono_;
    std::uint64_t monoWritten_ = 0;

    // Whole: every window in the histogram, and the quietest so far.
    Histogram bins_{};
    std::optional<Window> quietest_;
    double quietestFlatness_ = 0.0;
    // Span: the windows that end within it, oldest first, and the flatness
    // of the last quietest one asked for (its end), which stays quietest
    // for many readings. The figures change only with a window (ten a
    // second): a reading between two windows gives the last ones again.
    std::deque<Window> windows_;
    std::size_t spanWindows_ = 0;
    mutable std::optional<std::pair<std::uint64_t, double>> flatnessSeen_;
    mutable std::optional<std::pair<std::uint64_t, RoomToneFigures>> figuresSeen_; // by the newest window's end
};

// Spectral flatness (geometric over arithmetic mean of the power) of mono
// sound over [lowHz, highHz], from Hann-windowed FFTs of about 40 Hz bins
// averaged; 0 for digital silence and for sound that has most of its power
// outside the band.
[[nodiscard]] double spectralFlatness(std::span<const std::int16_t> samples, int sampleRate, double lowHz,
                                      double highHz);

} // namespace sg::monitor
