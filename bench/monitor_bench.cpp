// One pass of GetSample over the whole 2048-sample store, as the display
// reads it every 100 ms, beside the same reads from a plain array.
#include "monitor/WaveInForm.h"
#include "platform/audio/SimulatedWaveIn.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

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

} // namespace

BENCHMARK_MAIN();
