// One waveform refresh of the window (490 columns, every one a full-height
// bar: the heaviest picture) against the 100 ms period it runs at. Beside
// it, the same with the repaint of the visible canvas that follows, the
// level readout that each tick also updates (alone and with the refresh),
// and as a reference the least a refresh can do: clear a 490 x 152 image and
// copy it.
// Counters: wall and CPU time (this thread) per run as a share of 100 ms.
#include "QtBenchmarkMain.h"
#include "RecordingSoundPlayer.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "monitor/WaveInForm.h"
#include "platform/audio/SimulatedWaveIn.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "record/WaveRecord.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr double kPeriodSeconds = 0.1;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Measures the benchmark loop's wall and CPU time per iteration and reports
// each as a percentage of the 100 ms period.
class PeriodShare {
public:
    PeriodShare() : wallStart_(std::chrono::steady_clock::now()), cpuStart_(threadCpuSeconds()) {}

    void report(benchmark::State& state) const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        const double cpu = threadCpuSeconds() - cpuStart_;
        const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["wall_pct_of_100ms"] = 100.0 * wall / iterations / kPeriodSeconds;
        state.counters["cpu_pct_of_100ms"] = 100.0 * cpu / iterations / kPeriodSeconds;
    }

private:
    std::chrono::steady_clock::time_point wallStart_;
    double cpuStart_;
};

// The window monitoring a simulated input whose latest block is all -32768.
class FullScaleWindow {
public:
    FullScaleWindow()
    {
        window_ = std::make_unique<sg::app::RecorderWindow>(input_, sounds_);
        window_->show();
        // Only the benchmark draws.
        window_->form().setPeriod(QStringLiteral("时钟1"), 0);
        window_->form().setPeriod(QStringLiteral("时钟4"), 0);
        const std::vector<std::int16_t> block(sg::monitor::WaveInForm::kSampleCount, -32768);
        QElapsedTimer waited;
        waited.start();
        while (!holds(-32768) && waited.elapsed() < 5000) {
            input_.pushSamples(block);
            QThread::msleep(20);
        }
        ready_ = holds(-32768) && window_->recorder().IsRecording();
    }
    ~FullScaleWindow() { window_.reset(); }
    FullScaleWindow(const FullScaleWindow&) = delete;
    FullScaleWindow& operator=(const FullScaleWindow&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    sg::app::RecorderWindow& window() { return *window_; }

private:
    bool holds(std::int16_t value) const
    {
        for (int i = 1; i <= sg::monitor::WaveInForm::kSampleCount; ++i) {
            std::int16_t sample = 0;
            if (!window_->levelMonitor().GetSample(sample, i) || sample != value)
                return false;
        }
        return true;
    }

    sg::audio::SimulatedWaveIn input_;
    sg::audio::RecordingSoundPlayer sounds_;
    std::unique_ptr<sg::app::RecorderWindow> window_;
    bool ready_ = false;
};

// Hovers over the canvas so that the readout's tooltip is up.
void showReadoutTooltip(sg::app::RecorderWindow& window)
{
    sg::ui::Canvas* canvas = window.form().canvas(QStringLiteral("画板1"));
    const QPoint inside(30, 30);
    QHelpEvent hover(QEvent::ToolTip, inside, canvas->mapToGlobal(inside));
    QApplication::sendEvent(canvas, &hover);
}

// As if the level monitor's last block had just come in, following on.
void unreadLastBlock(sg::app::RecorderWindow& window)
{
    window.tester().partsSeen = window.levelMonitor().PartsStored() - sg::monitor::WaveInForm::kParts;
}

void updateReadoutForNewBlock(sg::app::RecorderWindow& window)
{
    unreadLastBlock(window);
    sg::app::updateLevelReadout(window);
}

enum class Tooltip { hidden, shown };

// Times `tick` (called with the window) on a FullScaleWindow, with the
// readout's tooltip up when asked; the period shares are reported, and
// whether the tooltip stayed up.
template <typename Tick> void timeOnFullScaleWindow(benchmark::State& state, Tooltip tooltip, Tick tick)
{
    FullScaleWindow fixture;
    if (!fixture.ready()) {
        state.SkipWithError("the level monitor did not take the block");
        return;
    }
    if (tooltip == Tooltip::shown)
        showReadoutTooltip(fixture.window());
    const PeriodShare share;
    for (auto _ : state)
        tick(fixture.window());
    share.report(state);
    if (tooltip == Tooltip::shown)
        state.counters["tooltip_shown"] = fixture.window().form().canvas(QStringLiteral("画板1"))->toolTipShown();
}

void BM_WaveformRefreshFullBars(benchmark::State& state)
{
    timeOnFullScaleWindow(state, Tooltip::hidden,
                          [](sg::app::RecorderWindow& window) { sg::app::refreshWaveform(window); });
}
BENCHMARK(BM_WaveformRefreshFullBars)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WaveformRefreshAndRepaint(benchmark::State& state)
{
    timeOnFullScaleWindow(state, Tooltip::hidden, [](sg::app::RecorderWindow& window) {
        sg::app::refreshWaveform(window);
        QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_WaveformRefreshAndRepaint)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The level readout's share of a display tick, in its dearest case: a new
// block every tick (read, measured, the last second summed) and the tooltip
// up, so its text is built and shown anew.
void BM_LevelReadoutUpdate(benchmark::State& state)
{
    timeOnFullScaleWindow(state, Tooltip::shown, updateReadoutForNewBlock);
}
BENCHMARK(BM_LevelReadoutUpdate)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The whole display tick with the readout: the waveform and then the readout.
void BM_DisplayTickWithReadout(benchmark::State& state)
{
    timeOnFullScaleWindow(state, Tooltip::shown, [](sg::app::RecorderWindow& window) {
        unreadLastBlock(window);
        sg::app::refreshWaveform(window);
        sg::app::updateLevelReadout(window);
    });
}
BENCHMARK(BM_DisplayTickWithReadout)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Reference: clear a canvas-sized image and copy it onto another.
void BM_ClearAndCopyImageReference(benchmark::State& state)
{
    QImage drawing(490, 152, QImage::Format_RGB32);
    QImage shown(490, 152, QImage::Format_RGB32);
    const PeriodShare share;
    for (auto _ : state) {
        drawing.fill(Qt::black);
        QPainter painter(&shown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), drawing);
        painter.end();
        benchmark::DoNotOptimize(shown.constBits());
    }
    share.report(state);
}
BENCHMARK(BM_ClearAndCopyImageReference)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv);
}
