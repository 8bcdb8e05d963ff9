// Runs the level monitor on the default PulseAudio input for a while and
// reads the whole store every 100 ms, as the window's display does; used to
// measure the monitor's CPU time (bench/monitor_cpu.sh).
//   monitor_driver [--seconds N]
#include "monitor/WaveInForm.h"

#if __has_include("platform/audio/PulseWaveIn.h")
#include "platform/audio/PulseWaveIn.h"
#define SONGGUO_HAVE_PULSE_WAVE_IN 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    double seconds = 60.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: monitor_driver [--seconds N]\n");
            return 2;
        }
    }
#ifndef SONGGUO_HAVE_PULSE_WAVE_IN
    (void)seconds;
    std::fprintf(stderr, "monitor_driver: built without the PulseAudio input\n");
    return 2;
#else
    sg::audio::PulseWaveIn pulse;
    sg::monitor::WaveInForm form(pulse);
    if (!form.Start()) {
        std::fprintf(stderr, "monitor_driver: the default input could not be opened\n");
        return 1;
    }
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    auto next = clock::now();
    int peak = 0;
    long reads = 0;
    while (clock::now() < end) {
        for (int i = 1; i <= form.GetSampleCount(); ++i) {
            std::int16_t value = 0;
            form.GetSample(value, i);
            peak = std::max(peak, value < 0 ? -value : static_cast<int>(value));
        }
        ++reads;
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
    }
    std::printf("monitor_driver: %ld passes over the store, peak %d\n", reads, peak);
    return 0;
#endif
}
