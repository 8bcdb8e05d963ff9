// One pass of GetSample over the whole 2048-sample store, as the display
// reads it every 100 ms, beside the same reads from a plain array. And the
// cost of the causes the window finds in a second of monitoring: the level
// meter over a second of the level monitor's input with its signal figures
// (per-channel RMS, DC, hum) and without the hum analysis, and the
// diagnosis the tooltip runs on each of its ten ticks. Compare their
// difference plus ten diagnoses with the window's CPU per second
// (bench/monitoring_cpu.sh).
#include "monitor/InputDiagnosis.h"
#include "monitor/LevelMeter.h"
#include "monitor/SoundFigures.h"
#include "monitor/WaveInForm.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

void BM_GetSampleWholeStore(benchmark::State& state)
{
    sg::audio::SimulatedWaveIn input;
    sg::monitor::WaveInForm form(input);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 1; i <= form.GetSampleCount(); ++i) {
            std::int16_t value = 0;
            form.GetSample(value, i);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * form.GetSampleCount());
}
BENCHMARK(BM_GetSampleWholeStore);

// Reference: the same 2048 reads from a plain array.
void BM_PlainArrayReference(benchmark::State& state)
{
    std::array<std::int16_t, sg::monitor::WaveInForm::kSampleCount> samples{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(samples.data());
        int sum = 0;
        for (const std::int16_t value : samples)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_PlainArrayReference);

// A second of the level monitor's input (11025 Hz mono), in its 2048-sample blocks.
std::vector<std::int16_t> secondOfMonitorInput()
{
    std::vector<std::int16_t> samples(sg::monitor::WaveInForm::kSampleRate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 11025.0)));
    return samples;
}

void addInBlocks(sg::monitor::LevelMeter& meter, const std::vector<std::int16_t>& samples)
{
    for (std::size_t at = 0; at < samples.size(); at += sg::monitor::WaveInForm::kSampleCount)
        meter.add(std::span(samples).subspan(
            at, std::min<std::size_t>(sg::monitor::WaveInForm::kSampleCount, samples.size() - at)));
}

void BM_LevelMeterSecondWithHum(benchmark::State& state)
{
    const std::vector<std::int16_t> samples = secondOfMonitorInput();
    sg::monitor::LevelMeter meter(1, sg::monitor::WaveInForm::kSampleRate);
    for (auto _ : state) {
        addInBlocks(meter, samples);
        benchmark::DoNotOptimize(meter.takeRecent());
    }
}
BENCHMARK(BM_LevelMeterSecondWithHum);

// Reference: the same meter without the hum analysis.
void BM_LevelMeterSecondWithoutHum(benchmark::State& state)
{
    const std::vector<std::int16_t> samples = secondOfMonitorInput();
    sg::monitor::LevelMeter meter(1);
    for (auto _ : state) {
        addInBlocks(meter, samples);
        benchmark::DoNotOptimize(meter.takeRecent());
    }
}
BENCHMARK(BM_LevelMeterSecondWithoutHum);

// One diagnosis as the tooltip runs it on a tick: a server with a
// microphone, a monitor, a card and this program's two streams.
void BM_DiagnosisOfATick(benchmark::State& state)
{
    sg::audio::InputServerState server;
    server.defaultSource = "mic";
    sg::audio::ServerSource mic;
    mic.index = 1;
    mic.name = "mic";
    mic.ports = {{"headset", "Headset", false}, {"internal", "Internal", false}};
    mic.activePort = "headset";
    mic.card = 0;
    sg::audio::ServerSource monitor;
    monitor.index = 2;
    monitor.name = "out.monitor";
    monitor.monitor = true;
    server.sources = {mic, monitor};
    server.cards = {{0, "card", "Card", "duplex", {{"output", "Output", 0, true}, {"duplex", "Duplex", 1, true}}}};
    server.ownStreams = {{7, 1, false, 100, 1, false}, {8, 1, false, 100, 1, false}};
    sg::monitor::LevelMeter meter(1, sg::monitor::WaveInForm::kSampleRate);
    addInBlocks(meter, secondOfMonitorInput());
    const sg::monitor::LevelFigures figures = meter.total();
    for (auto _ : state)
        benchmark::DoNotOptimize(sg::monitor::diagnose({&server, "mic", figures}));
}
BENCHMARK(BM_DiagnosisOfATick);

// What the loudness and room tone add to a second of the window's
// monitoring: the sound meter fed the second in its blocks as they arrive,
// and its figures read on each of the tooltip's ten ticks in between (the
// quietest window's spectrum among them). Compare with the window's CPU per
// second (bench/monitoring_cpu.sh).
void BM_SoundMeterSecondWithTenReadings(benchmark::State& state)
{
    const std::vector<std::int16_t> samples = secondOfMonitorInput();
    sg::monitor::SoundMeter meter(1, sg::monitor::WaveInForm::kSampleRate, sg::monitor::SoundMeter::kLiveSpanSeconds);
    for (int i = 0; i < 10; ++i) // a full span first, as after ten seconds of monitoring
        meter.add(samples);
    constexpr std::size_t kBlock = sg::monitor::WaveInForm::kSampleCount;
    for (auto _ : state) {
        std::size_t fed = 0;
        for (std::size_t tick = 1; tick <= 10; ++tick) {
            // The blocks that have arrived by this tick.
            const std::size_t heard = samples.size() * tick / 10;
            for (; fed + kBlock <= heard || (tick == 10 && fed < samples.size()); fed += kBlock)
                meter.add(std::span(samples).subspan(fed, std::min(kBlock, samples.size() - fed)));
            benchmark::DoNotOptimize(meter.figures());
        }
    }
}
BENCHMARK(BM_SoundMeterSecondWithTenReadings);

// What the window pays while its tooltip is not shown: the sound meter fed,
// no reading.
void BM_SoundMeterSecondFedOnly(benchmark::State& state)
{
    const std::vector<std::int16_t> samples = secondOfMonitorInput();
    sg::monitor::SoundMeter meter(1, sg::monitor::WaveInForm::kSampleRate, sg::monitor::SoundMeter::kLiveSpanSeconds);
    for (auto _ : state) {
        for (std::size_t at = 0; at < samples.size(); at += sg::monitor::WaveInForm::kSampleCount)
            meter.add(std::span(samples).subspan(
                at, std::min<std::size_t>(sg::monitor::WaveInForm::kSampleCount, samples.size() - at)));
    }
}
BENCHMARK(BM_SoundMeterSecondFedOnly);

// A second of the level monitor's input into a live loudness meter (the
// library's K-weighting and our 4× true-peak oversampling), read once.
void BM_TruePeakOfASecond(benchmark::State& state)
{
    const std::vector<std::int16_t> samples = secondOfMonitorInput();
    sg::monitor::LoudnessMeter meter(1, sg::monitor::WaveInForm::kSampleRate,
                                     sg::monitor::WaveInForm::kSampleRate * 10);
    for (auto _ : state) {
        meter.add(samples);
        benchmark::DoNotOptimize(meter.figures());
    }
}
BENCHMARK(BM_TruePeakOfASecond);

} // namespace

BENCHMARK_MAIN();
