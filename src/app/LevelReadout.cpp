// The level readout: hovering 画板1 shows the input in use, its format, the
// peak and RMS of the last second, the clipped runs, the loudness, true peak,
// noise floor and level of the last ten seconds, the verdict of the `check`
// command and a line for every cause found, renewed on every display tick
// while it is shown.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/InputCauses.h"
#include "app/InputTester.h"
#include "app/RecorderWindow.h"
#include "app/SelfListen.h"
#include "monitor/LevelMeter.h"
#include "monitor/WaveInForm.h"
#include "platform/ui/Canvas.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct LevelReadoutWords {
    Q_DECLARE_TR_FUNCTIONS(LevelReadout)
};

// While the tooltip is up the input list is renewed every second (10 ticks),
// off the UI thread, so a description follows a plugged or renamed input.
constexpr int kTicksPerListing = 10;

QString verdictText(monitor::Verdict verdict)
{
    switch (verdict) {
    case monitor::Verdict::signal: return LevelReadoutWords::tr("有信号");
    case monitor::Verdict::silent: return LevelReadoutWords::tr("无声音");
    case monitor::Verdict::clipping: return LevelReadoutWords::tr("削波");
    case monitor::Verdict::noDevice: return LevelReadoutWords::tr("无输入");
    }
    return {};
}

QString levelText(const std::optional<monitor::Level>& level)
{
    if (!level)
        return QStringLiteral("—");
    switch (*level) {
    case monitor::Level::good: return LevelReadoutWords::tr("合适");
    case monitor::Level::low: return LevelReadoutWords::tr("太轻");
    case monitor::Level::high: return LevelReadoutWords::tr("太响");
    }
    return {};
}

QString figure(const std::optional<double>& value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("—");
}

// "响度：-18.2 LUFS（短时）", "真峰值：…", "底噪：…，信噪比 …", "电平：…".
QString soundLines(const monitor::LevelFigures& lastSecond, const monitor::SoundFigures& sound)
{
    const monitor::LoudnessFigures& l = sound.loudness;
    const bool shortTerm = l.shortTermLufs.has_value();
    QString lines = LevelReadoutWords::tr("\n响度：%1 LUFS（%2）\n真峰值：%3 dBTP")
                        .arg(figure(shortTerm ? l.shortTermLufs : l.momentaryLufs, 1))
                        .arg(shortTerm ? LevelReadoutWords::tr("短时") : LevelReadoutWords::tr("瞬时"))
                        .arg(figure(l.truePeakDbtp, 1));
    const monitor::RoomToneFigures& room = sound.room;
    lines += LevelReadoutWords::tr("\n底噪：%1 dBFS").arg(figure(room.noiseFloorDbfs, 0));
    if (room.snrDb)
        lines += LevelReadoutWords::tr("，信噪比 %1 dB").arg(figure(room.snrDb, 0));
    return lines + LevelReadoutWords::tr("\n电平：") + levelText(monitor::judgeLevel(lastSecond, sound));
}

QString inputDescription(InputTester& tester)
{
    const std::vector<audio::InputDevice> devices = tester.devices.latest();
    if (const auto inUse = tester.selected.inUse(devices))
        return QString::fromStdString(devices[*inUse].description);
    return LevelReadoutWords::tr("（无）");
}

// Adds what the level monitor stored since the last call to the readout's
// last second and the loudness of the last ten, each sample once and in order.
void feedLevelReadout(RecorderWindow& window)
{
    InputTester& tester = window.tester();
    std::array<std::int16_t, monitor::WaveInForm::kSampleCount> samples{};
    const monitor::WaveInForm::NewSamples fresh = window.levelMonitor().TakeNewSamples(tester.partsSeen, samples);
    if (fresh.count == 0)
        return;
    const std::span<const std::int16_t> heard(samples.data(), fresh.count);
    tester.level.add(monitor::RecentLevel::Clock::now(), heard, fresh.followsOn);
    tester.sound.add(heard);
}

// The other inputs are watched only while the input in use has been silent
// for kSilenceBeforeWatch, and no longer once it hears sound again: their
// peak streams cost little, but nothing while the input works.
constexpr std::chrono::seconds kSilenceBeforeWatch{2};

void followOtherInputs(RecorderWindow& window)
{
    InputTester& tester = window.tester();
    const auto now = monitor::RecentLevel::Clock::now();
    const monitor::LevelFigures figures = tester.level.figures(now);
    const bool silent = figures.frames > 0 && figures.rmsDbfs < monitor::LevelMeter::kSilentDbfs;
    if (!silent) {
        tester.silentSince.reset();
        if (tester.othersWatched) {
            tester.othersWatched->unwatch();
            tester.othersWatched = nullptr;
        }
        return;
    }
    if (!tester.silentSince)
        tester.silentSince = now;
    if (!tester.othersWatched && now - *tester.silentSince >= kSilenceBeforeWatch) {
        if ((tester.othersWatched = window.input().inputLevels()))
            tester.othersWatched->watch();
    }
}

// No sound in the last second is what `check` calls "no device".
monitor::Verdict verdictOf(const monitor::LevelFigures& lastSecond)
{
    return lastSecond.frames == 0 ? monitor::Verdict::noDevice : monitor::judge(lastSecond);
}

} // namespace

QString inputVerdictText(RecorderWindow& window)
{
    return verdictText(verdictOf(window.tester().level.figures(monitor::RecentLevel::Clock::now())));
}

QString levelReadoutText(RecorderWindow& window)
{
    // Hovering between ticks, or while the display rests after a take, still
    // reads what the level monitor heard last.
    feedLevelReadout(window);
    InputTester& tester = window.tester();
    const monitor::LevelFigures figures = tester.level.figures(monitor::RecentLevel::Clock::now());
    const monitor::Verdict verdict = verdictOf(figures);
    const monitor::SoundFigures sound = tester.sound.figures();
    const auto causes = inputCauses(window, figures.frames ? std::optional(figures) : std::nullopt, sound);
    return LevelReadoutWords::tr("输入：%1\n格式：%2 声道，%3 Hz，%4 位\n峰值：%5 dBFS\n有效值：%6 dBFS（最近 1 秒）\n"
                                 "削波：%7 段%8\n判断：%9%10")
        .arg(inputDescription(tester))
        .arg(1)
        .arg(monitor::WaveInForm::kSampleRate)
        .arg(monitor::WaveInForm::kBitsPerSample)
        .arg(figures.peakDbfs, 0, 'f', 1)
        .arg(figures.rmsDbfs, 0, 'f', 1)
        .arg(figures.clipRuns)
        .arg(soundLines(figures, sound))
        .arg(verdictText(verdict))
        .arg(causeLines(causes));
}

void updateLevelReadout(RecorderWindow& window)
{
    InputTester& tester = window.tester();
    feedLevelReadout(window);
    followOtherInputs(window);
    followPlayback(window);
    ui::Canvas* canvas = window.form().canvas(control::kCanvas1);
    if (!canvas || !canvas->toolTipShown()) {
        tester.ticksShown = 0;
        return;
    }
    if (tester.ticksShown++ % kTicksPerListing == 0)
        tester.devices.refresh();
    canvas->refreshToolTip();
}

void installLevelReadout(RecorderWindow& window)
{
    // The server's state of the input is followed from the start, so the
    // first hover already names the causes.
    (void)window.input().serverInput();
    if (ui::Canvas* canvas = window.form().canvas(control::kCanvas1))
        canvas->setToolTipSource([&window] { return levelReadoutText(window); });
}

} // namespace sg::app
