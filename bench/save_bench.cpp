// The window's stop click on a 10-minute take (2 ch, 44100 Hz, 16 bit, about
// 106 MB fed through the simulated input as fast as it goes) until the file
// is on disk, beside a raw write + fsync of the same bytes into the same folder.
#include "RecordingSoundPlayer.h"
#include "app/RecorderWindow.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace sg;

namespace {

// 10 × 60 s × 176400 bytes per second = 105,840,000 bytes.
constexpr std::uint64_t kTenMinutesBytes = 10ull * 60 * 176400;

// Set once in main and read by every benchmark to find the Record folder.
QString g_home; // the benchmark's own HOME, with Desktop/Record below it

QString recordFolder()
{
    return g_home + QStringLiteral("/Desktop/Record");
}

// The named widget must be a QAbstractButton, or the cast yields null.
void click(app::RecorderWindow& window, const QString& button)
{
    qobject_cast<QAbstractButton*>(window.form().widget(button))->click();
}

void feedTenMinutes(audio::SimulatedWaveIn& input)
{
    // A 1 MiB chunk of one repeated byte is pushed again and again instead of rendering a signal.
    const std::vector<std::byte> chunk(std::size_t{1} << 20, std::byte{0x2A});
    for (std::uint64_t done = 0; done < kTenMinutesBytes; done += chunk.size()) {
        // The last push is shorter: after 100 full MiB (104,857,600 bytes), 982,400 bytes remain,
        // so 101 pushes in all.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), kTenMinutesBytes - done));
        input.pushBytes(std::span(chunk.data(), n));
    }
}

void BM_StopClickSavesTenMinutes(benchmark::State& state)
{
    for (auto _ : state) {
        // Clearing the folder, building the window, the start click and the feeding all stay out
        // of the measured time.
        state.PauseTiming();
        QDir(recordFolder()).removeRecursively();
        QFile::remove(g_home + QStringLiteral("/tmp/Record.ini")); // so the take is 1.wav again
        audio::SimulatedWaveIn input;
        audio::RecordingSoundPlayer sounds;
        auto window = std::make_unique<app::RecorderWindow>(input, sounds);
        window->show();
        click(*window, QStringLiteral("按钮1"));
        feedTenMinutes(input);
        state.ResumeTiming();

        // Only this second click on the same button is timed.
        click(*window, QStringLiteral("按钮1")); // stop: reset, join, write, fsync, rename

        state.PauseTiming();
        const QFileInfo take(recordFolder() + QStringLiteral("/1.wav"));
        // The file must hold at least the PCM bytes; a smaller one means the take was cut.
        if (!take.exists() || static_cast<std::uint64_t>(take.size()) < kTenMinutesBytes)
            state.SkipWithError("the take was not saved whole");
        // The window is destroyed with timing paused, so its teardown is not counted.
        window.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("stop click on a 10-minute take until 1.wav is on disk");
}
BENCHMARK(BM_StopClickSavesTenMinutes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveReferenceRawWrite(benchmark::State& state)
{
    QDir().mkpath(recordFolder());
    const std::string path = (recordFolder() + QStringLiteral("/raw.bin")).toStdString();
    // Ten minutes of bytes plus 44 more, so the write matches what the take's file is checked
    // against.
    const std::vector<std::byte> bytes(kTenMinutesBytes + 44, std::byte{0x2A});
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        // Loops over partial writes and stops on an error or a zero-byte write.
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // fsync runs only when the file opened and every byte was written, thanks to short-circuit
        // evaluation.
        if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0)
            state.SkipWithError("the raw write failed");
        if (fd >= 0)
            ::close(fd);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMinutesBytes));
    state.SetLabel("reference: write + fsync of the same bytes");
}
BENCHMARK(BM_SaveReferenceRawWrite)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // A home of its own: the takes never land on a real desktop.
    QTemporaryDir home;
    g_home = home.path();
    // The variables are set before QApplication is built, so Qt and the window read the temporary
    // folders.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
    QDir().mkpath(home.path() + "/tmp");
    // offscreen is used only when the caller has not chosen a Qt platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Message box requests are printed to stderr instead of being shown.
    shell::setMessageBoxHook([](const shell::MessageBoxRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.text.toUtf8().constData());
    });

    benchmark::Initialize(&argc, argv);
    // Stops with status 1 when an argument is not a benchmark flag.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
