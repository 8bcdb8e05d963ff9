// Peak resident memory of capturing and saving a 60-minute take (2 ch,
// 44100 Hz, 16 bit: 635 MB of PCM) from the unpaced simulated input, spooled
// to disk and, as the reference, kept in memory. Each take is captured and
// saved in a child process of its own, so that its peak (ru_maxrss) is the
// take's alone.
#include "platform/audio/SimulatedWaveIn.h"
#include "record/WaveRecord.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// One second of the take is 44100 frames × 2 channels × 2 bytes = 176400 bytes, so an hour is
// 635,040,000 bytes, reported below as 635.04 MB.
constexpr std::uint64_t kHourBytes = 3600ull * 176400;
// When argv[1] equals this flag, main runs captureAndSave instead of the benchmarks; the parent
// passes it when it re-executes itself.
const char* const kChildFlag = "--capture-and-save-an-hour";

// ru_maxrss is the process's high-water mark in KiB on Linux and never falls, so each later
// reading includes every earlier peak.
long peakKiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: capture an hour, then save it; prints three figures in KiB.
int captureAndSave(bool spooled)
{
    // Baseline before the recorder exists: it covers the process and its libraries.
    const long atStart = peakKiB();
    const auto folder = std::filesystem::temp_directory_path();
    // The process id keeps the spool and take names apart between children.
    const auto spool = folder / ("songguo-bench-hour-" + std::to_string(::getpid()) + ".spool");
    // The unpaced simulated input: a sine rendered as fast as it goes.
    sg::audio::SimulatedWaveIn system(sg::audio::SignalSource::sine(440));
    sg::record::WaveRecord record(system);
    record.SetRecordFormat(2, 44100, 16);
    if (spooled)
        record.SetSpool(spool);
    record.StartRecording();
    // 36000 steps of 100 ms make 3600 s of simulated input; being unpaced, this takes only as long
    // as rendering the sine.
    for (int step = 0; step < 36000; ++step)
        system.advance(std::chrono::milliseconds(100));
    record.StopRecording();
    // Peak up to the end of capture; afterSave can only be equal or higher.
    const long afterCapture = peakKiB();
    const auto path = folder / ("songguo-bench-hour-" + std::to_string(::getpid()));
    const bool saved = record.SaveRecording(path, true);
    const long afterSave = peakKiB();
    const auto size = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    // Prints five fields, which the parent reads back with a matching sscanf: the three peaks, the
    // file size in bytes, and 1 or 0 for saved.
    std::printf("%ld %ld %ld %llu %d\n", atStart, afterCapture, afterSave, static_cast<unsigned long long>(size),
                saved ? 1 : 0);
    return saved ? 0 : 1;
}

void BM_PeakRssSavingAnHour(benchmark::State& state)
{
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, so its printf reaches the
        // parent.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Re-executes this same binary through /proc/self/exe, which is Linux-only.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string flag = kChildFlag;
        std::string mode = state.range(0) ? "spooled" : "memory";
        char* argv[] = {self.data(), flag.data(), mode.data(), nullptr};
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // read only sees end of file once every write end is closed, so the parent's own copy is
        // closed first and the child's closes when it exits.
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        // waitpid runs only when posix_spawn succeeded, since pid is otherwise -1.
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        long atStart = 0, afterCapture = 0, afterSave = 0;
        unsigned long long fileSize = 0;
        int saved = 0;
        // Skips on a failed spawn, on fewer than five parsed fields, or when the child reported 0
        // for saved.
        if (spawned != 0 ||
            std::sscanf(text.c_str(), "%ld %ld %ld %llu %d", &atStart, &afterCapture, &afterSave, &fileSize, &saved) !=
                5 ||
            !saved) {
            state.SkipWithError("the child did not capture and save");
            return;
        }
        const double pcmMB = static_cast<double>(kHourBytes) / 1e6;
        state.counters["pcm_MB"] = pcmMB;
        state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
        // KiB are turned into MB of 10^6 bytes: 65536 KiB × 1024 / 1e6 = 67.1 MB.
        state.counters["peak_rss_capture_MB"] = static_cast<double>(afterCapture) * 1024 / 1e6;
        state.counters["peak_rss_save_MB"] = static_cast<double>(afterSave) * 1024 / 1e6;
        state.counters["process_base_MB"] = static_cast<double>(atStart) * 1024 / 1e6;
        // Peak after saving as a multiple of the PCM size: 620,160 KiB is 635,043,840 bytes,
        // giving about 1.00.
        state.counters["peak_over_pcm"] = static_cast<double>(afterSave) * 1024 / static_cast<double>(kHourBytes);
    }
    state.SetLabel(state.range(0) ? "spooled take: peak RSS of capture + SaveRecording (goal <= 64 MB)"
                                  : "take in memory: peak RSS of capture + SaveRecording vs PCM size");
}
// Arg 0 keeps the take in memory and Arg 1 spools it; one iteration each, as each renders a whole
// hour.
BENCHMARK(BM_PeakRssSavingAnHour)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The child flag is checked before benchmark::Initialize, so the benchmark library never
    // parses the child's arguments.
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        return captureAndSave(argc > 2 && std::strcmp(argv[2], "spooled") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
