// The recording engine's figures, each beside a reference measured in the
// same run: ingest of returned buffers vs memcpy, saving a 10-minute take vs
// a raw write, stop to file of spooled 10- and 60-minute takes, reading it
// back vs a raw read, and an hour of simulated
// capture that must lose no frame.
#include "platform/audio/SimulatedWaveIn.h"
#include "record/CWaveRecorder.h"
#include "record/WaveRecord.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace sg;
using namespace sg::record;

namespace {

constexpr std::size_t kBuffer = 4096;
constexpr std::uint64_t kTenMinutesBytes = 10ull * 60 * 176400; // 2 ch, 44100 Hz, 16 bit

// A port that only keeps its queue: the benchmark returns the buffers itself,
// so the figure is the recorder's own handling of one returned buffer.
class QueueOnlyPort final : public audio::WaveInPort {
public:
    audio::PcmFormat format() const override { return {2, 44100, 16}; }
    audio::PortError prepare(audio::WaveBuffer& b) override
    {
        b.flags |= audio::WaveBuffer::kPrepared;
        return audio::PortError::ok;
    }
    audio::PortError unprepare(audio::WaveBuffer& b) override
    {
        b.flags &= ~audio::WaveBuffer::kPrepared;
        return audio::PortError::ok;
    }
    audio::PortError queue(audio::WaveBuffer& b) override
    {
        b.flags = (b.flags.load() & ~audio::WaveBuffer::kDone) | audio::WaveBuffer::kQueued;
        queued.push_back(&b);
        return audio::PortError::ok;
    }
    audio::PortError start() override { return audio::PortError::ok; }
    audio::PortError stop() override { return audio::PortError::ok; }
    audio::PortError reset() override { return audio::PortError::ok; }
    audio::PortError close() override { return audio::PortError::ok; }
    std::uint64_t droppedFrames() const override { return 0; }
    audio::PortError health() const override { return audio::PortError::ok; }

    std::deque<audio::WaveBuffer*> queued;
};

class QueueOnlySystem final : public audio::WaveInSystem {
public:
    unsigned deviceCount() override { return 1; }
    std::vector<audio::InputDevice> devices() override { return {}; }
    audio::PortError queryFormat(unsigned, const audio::PcmFormat&) override { return audio::PortError::ok; }
    audio::PortError open(unsigned, const audio::PcmFormat&, audio::PortHandler,
                          std::unique_ptr<audio::WaveInPort>& port) override
    {
        auto created = std::make_unique<QueueOnlyPort>();
        last = created.get();
        port = std::move(created);
        return audio::PortError::ok;
    }
    QueueOnlyPort* last = nullptr;
};

void BM_IngestReturnedBuffer(benchmark::State& state)
{
    QueueOnlySystem system;
    CWaveRecorder recorder(system);
    recorder.SetFormat(2, 44100, 16);
    recorder.OpenDevice();
    recorder.BeginCapture(kBuffer);
    QueueOnlyPort& port = *system.last;
    std::uint64_t buffers = 0;
    for (auto _ : state) {
        audio::WaveBuffer* b = port.queued.front();
        port.queued.pop_front();
        b->bytesRecorded = kBuffer;
        b->flags = (b->flags.load() & ~audio::WaveBuffer::kQueued) | audio::WaveBuffer::kDone;
        recorder.WaveInCallback(port, audio::PortMessage::data, b);
        if (++buffers % 16384 == 0) { // keep the take at 64 MiB at most
            state.PauseTiming();
            recorder.ClearBlocks();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
    state.SetLabel("recorder callback, one 4096-byte buffer");
}
BENCHMARK(BM_IngestReturnedBuffer);

// The same callback when the take spools to disk: the buffer is handed to
// the spool's writer (a copy into a pooled chunk), never written here.
void BM_IngestReturnedBufferSpooled(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() / "songguo-bench-ingest.spool";
    std::filesystem::remove(path);
    QueueOnlySystem system;
    CWaveRecorder recorder(system);
    recorder.SetFormat(2, 44100, 16);
    const auto spool = std::make_shared<TakeSpool>(path, recorder.GetFormat());
    recorder.SetSpool(spool);
    recorder.OpenDevice();
    recorder.BeginCapture(kBuffer);
    QueueOnlyPort& port = *system.last;
    std::uint64_t buffers = 0;
    for (auto _ : state) {
        if (++buffers % 32 == 0) { // a device delivers a buffer every 23 ms: the writer keeps up
            state.PauseTiming();
            while (spool->PendingBuffers() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state.ResumeTiming();
        }
        audio::WaveBuffer* b = port.queued.front();
        port.queued.pop_front();
        b->bytesRecorded = kBuffer;
        b->flags = (b->flags.load() & ~audio::WaveBuffer::kQueued) | audio::WaveBuffer::kDone;
        recorder.WaveInCallback(port, audio::PortMessage::data, b);
    }
    recorder.SetSpool(nullptr);
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
    state.SetLabel("recorder callback, spooled take, one 4096-byte buffer");
}
BENCHMARK(BM_IngestReturnedBufferSpooled)->Iterations(6400);

void BM_IngestReferenceMemcpy(benchmark::State& state)
{
    const std::vector<std::byte> source(kBuffer, std::byte{1});
    std::vector<std::byte> take(std::size_t{64} << 20);
    std::size_t at = 0;
    for (auto _ : state) {
        std::memcpy(take.data() + at, source.data(), kBuffer);
        benchmark::DoNotOptimize(take.data() + at);
        at = (at + kBuffer) % take.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
    state.SetLabel("reference: memcpy of 4096 bytes");
}
BENCHMARK(BM_IngestReferenceMemcpy);

std::filesystem::path benchFile(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string("songguo-bench-") + name);
}

// A take of `minutes` captured through the simulated port.
void captureMinutes(audio::SimulatedWaveIn& system, WaveRecord& record, std::uint64_t minutes)
{
    const std::uint64_t bytes = minutes * 60 * 176400;
    record.SetRecordFormat(2, 44100, 16);
    record.StartRecording();
    std::vector<std::byte> chunk(std::size_t{1} << 20, std::byte{0x2A});
    for (std::uint64_t done = 0; done < bytes; done += chunk.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes - done));
        system.pushBytes(std::span(chunk.data(), n));
    }
}

void captureTenMinutes(audio::SimulatedWaveIn& system, WaveRecord& record)
{
    captureMinutes(system, record, 10);
    record.StopRecording();
}

void BM_SaveRecordingTenMinutes(benchmark::State& state)
{
    const auto path = benchFile("save.wav");
    for (auto _ : state) {
        state.PauseTiming();
        audio::SimulatedWaveIn system;
        WaveRecord record(system);
        captureTenMinutes(system, record);
        state.ResumeTiming();
        benchmark::DoNotOptimize(record.SaveRecording(path, true)); // close, join, write, fsync, rename
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("SaveRecording of a 10-minute take (join + write + fsync)");
}
BENCHMARK(BM_SaveRecordingTenMinutes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stop to file on disk for a spooled take of range(0) minutes: the spool is
// flushed (at most the last half second), given its exact header and renamed.
void BM_StopToFileSpooled(benchmark::State& state)
{
    const auto spool = benchFile("stop.spool");
    const auto path = benchFile("stop.wav");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(spool);
        std::filesystem::remove(path);
        auto system = std::make_unique<audio::SimulatedWaveIn>();
        auto record = std::make_unique<WaveRecord>(*system);
        record->SetSpool(spool);
        captureMinutes(*system, *record, static_cast<std::uint64_t>(state.range(0)));
        // As in a real-time take: all but the last half second is durable
        // when the stop comes. The fast feed above got ahead of the disk.
        while (record->Spool()->DurableFrames() < record->TakeFrames())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::sync(); // and the removal of the last iteration's file is no longer pending
        const std::vector<std::byte> lastHalfSecond(88200, std::byte{0x2B});
        system->pushBytes(lastHalfSecond);
        state.ResumeTiming();
        record->StopRecording();
        benchmark::DoNotOptimize(record->SaveRecording(path, false));
        state.PauseTiming(); // tearing the recorder down is no part of the stop
        record.reset();
        system.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.SetLabel("stop + SaveRecording of a spooled take (goal <= 50 ms, any length)");
}
BENCHMARK(BM_StopToFileSpooled)->Arg(10)->Arg(60)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file writing alone: a take already joined into one CWave.
void BM_SaveWaveTenMinutes(benchmark::State& state)
{
    const auto path = benchFile("wave.wav");
    CWave wave;
    wave.SetFormat(2, 44100, 16);
    auto storage = AllocateStorage(kTenMinutesBytes);
    std::memset(storage.get(), 0x2A, kTenMinutesBytes);
    wave.SetData(std::move(storage), kTenMinutesBytes / 4);
    for (auto _ : state)
        wave.Save(path); // temporary file, write, fsync, rename
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("CWave::Save of a joined 10-minute take");
}
BENCHMARK(BM_SaveWaveTenMinutes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveReferenceRawWrite(benchmark::State& state)
{
    const auto path = benchFile("raw.bin");
    const std::vector<std::byte> bytes(kTenMinutesBytes + 44, std::byte{0x2A});
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("reference: write + fsync of the same bytes");
}
BENCHMARK(BM_SaveReferenceRawWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTenMinutes(benchmark::State& state)
{
    const auto path = benchFile("read.wav");
    {
        audio::SimulatedWaveIn system;
        WaveRecord record(system);
        captureTenMinutes(system, record);
        record.SaveRecording(path, true);
    }
    for (auto _ : state) {
        FileInput in(path);
        CWave wave;
        wave.Read(in);
        benchmark::DoNotOptimize(wave.GetData());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("CWave::Read of a 10-minute file");
}
BENCHMARK(BM_ReadTenMinutes)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadReferenceRawRead(benchmark::State& state)
{
    const auto path = benchFile("rawread.bin");
    {
        const std::vector<std::byte> bytes(kTenMinutesBytes + 44, std::byte{0x2A});
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
    }
    for (auto _ : state) {
        auto buffer = std::make_unique_for_overwrite<std::byte[]>(kTenMinutesBytes + 44);
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < kTenMinutesBytes + 44) {
            const ssize_t n = ::read(fd, buffer.get() + done, kTenMinutesBytes + 44 - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("reference: read() of the same file into new memory");
}
BENCHMARK(BM_ReadReferenceRawRead)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// An hour of a sine at 2 ch, 44100 Hz, 16 bit, delivered as fast as the
// simulated port renders it: every frame must reach the take.
void BM_SimulatedHourCaptureLosesNoFrame(benchmark::State& state)
{
    constexpr std::uint64_t kHourFrames = 3600ull * 44100;
    for (auto _ : state) {
        audio::SimulatedWaveIn system(audio::SignalSource::sine(1000));
        WaveRecord record(system);
        record.SetRecordFormat(2, 44100, 16);
        record.StartRecording();
        for (int step = 0; step < 36000; ++step)
            system.advance(std::chrono::milliseconds(100));
        record.StopRecording();
        state.counters["frames_expected"] = static_cast<double>(kHourFrames);
        state.counters["frames_taken"] = static_cast<double>(record.TakeFrames());
        state.counters["frames_lost"] = static_cast<double>(kHourFrames - record.TakeFrames());
        state.counters["dropped_reported"] = static_cast<double>(record.DroppedFrames());
    }
    state.SetLabel("60 minutes simulated; reference: 0 frames lost");
}
BENCHMARK(BM_SimulatedHourCaptureLosesNoFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same hour spooled to disk while the writer runs: every frame in the file.
void BM_SimulatedHourSpooledLosesNoFrame(benchmark::State& state)
{
    constexpr std::uint64_t kHourFrames = 3600ull * 44100;
    const auto spool = benchFile("hour.spool");
    for (auto _ : state) {
        std::filesystem::remove(spool);
        audio::SimulatedWaveIn system(audio::SignalSource::sine(1000));
        WaveRecord record(system);
        record.SetRecordFormat(2, 44100, 16);
        record.SetSpool(spool);
        record.StartRecording();
        for (int step = 0; step < 36000; ++step)
            system.advance(std::chrono::milliseconds(100));
        record.StopRecording();
        (void)record.Spool()->Finish();
        const auto fileFrames = (std::filesystem::file_size(spool) - 44) / 4;
        state.counters["frames_expected"] = static_cast<double>(kHourFrames);
        state.counters["frames_in_file"] = static_cast<double>(fileFrames);
        state.counters["frames_lost"] = static_cast<double>(kHourFrames - fileFrames);
        state.counters["dropped_reported"] = static_cast<double>(record.DroppedFrames());
    }
    std::filesystem::remove(spool);
    state.SetLabel("60 minutes simulated and spooled; reference: 0 frames lost");
}
BENCHMARK(BM_SimulatedHourSpooledLosesNoFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
