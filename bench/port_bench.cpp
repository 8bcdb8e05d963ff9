// Bytes per second through the simulated wave-in port (pushed into two
// 4096-byte buffers that a handler queues again, as the recorder does)
// beside memcpy of the same bytes into the same two buffers.
#include "platform/audio/SimulatedWaveIn.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace sg::audio;

constexpr std::uint32_t kBufferBytes = 4096;

void SimulatedPortPushBytes(benchmark::State& state)
{
    const auto chunkBytes = static_cast<std::size_t>(state.range(0));
    SimulatedWaveIn input;
    std::unique_ptr<WaveInPort> port;
    std::uint64_t delivered = 0;
    auto requeue = [&](WaveInPort& p, PortMessage message, WaveBuffer* buffer) {
        if (message == PortMessage::data && buffer) {
            delivered += buffer->bytesRecorded;
            (void)p.queue(*buffer);
        }
    };
    if (input.open(0, {2, 44100, 16}, requeue, port) != PortError::ok) {
        state.SkipWithError("open failed");
        return;
    }
    std::array<std::vector<std::byte>, 2> storage{std::vector<std::byte>(kBufferBytes),
                                                  std::vector<std::byte>(kBufferBytes)};
    std::array<WaveBuffer, 2> buffers;
    for (std::size_t i = 0; i < 2; ++i) {
        buffers[i].data = storage[i].data();
        buffers[i].length = kBufferBytes;
        (void)port->prepare(buffers[i]);
        (void)port->queue(buffers[i]);
    }
    (void)port->start();
    const std::vector<std::byte> chunk(chunkBytes, std::byte{0x5A});
    for (auto _ : state)
        input.pushBytes(chunk);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(chunkBytes));
    state.counters["dropped_frames"] = static_cast<double>(port->droppedFrames());
    benchmark::DoNotOptimize(delivered);
    (void)port->reset();
    (void)port->close();
}

// The reference: the same bytes copied into the same two buffers in turn.
void ReferenceMemcpy(benchmark::State& state)
{
    const auto chunkBytes = static_cast<std::size_t>(state.range(0));
    std::array<std::vector<std::byte>, 2> storage{std::vector<std::byte>(kBufferBytes),
                                                  std::vector<std::byte>(kBufferBytes)};
    const std::vector<std::byte> chunk(chunkBytes, std::byte{0x5A});
    std::size_t current = 0;
    std::size_t filled = 0;
    for (auto _ : state) {
        std::size_t done = 0;
        while (done < chunkBytes) {
            const std::size_t n = std::min(chunkBytes - done, kBufferBytes - filled);
            std::memcpy(storage[current].data() + filled, chunk.data() + done, n);
            done += n;
            filled += n;
            if (filled == kBufferBytes) {
                benchmark::DoNotOptimize(storage[current].data());
                current ^= 1u;
                filled = 0;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(chunkBytes));
}

// Wall time: the port's copying happens on its audio thread, not the caller's.
BENCHMARK(SimulatedPortPushBytes)->Arg(4096)->Arg(65536)->UseRealTime();
BENCHMARK(ReferenceMemcpy)->Arg(4096)->Arg(65536)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
