// The input menu's live levels: the peak streams of the audio platform tell
// when new values came, on their own thread; the menu's entries are renamed
// on the UI thread, at most one renewal waiting at a time.
#include "app/MenuLevels.h"

#include "app/Handlers.h"
#include "app/InputTester.h"
#include "app/RecorderWindow.h"
#include "platform/audio/InputLevels.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace sg::app {

namespace {

// The peak shown is that of the last 200 ms: five of the server's values.
constexpr std::chrono::milliseconds kShownSpan{200};
// The bar: one cell for every 10 dB above -60 dBFS.
constexpr int kBarCells = 6;
constexpr double kBarFloorDbfs = -60.0;
constexpr double kShownFloorDbfs = -120.0;

QString levelText(double peakDbfs)
{
    // Silence reads -inf: the cells are counted in double before the cast.
    const double above = (peakDbfs - kBarFloorDbfs) / 10.0;
    const int lit = above > 0 ? static_cast<int>(std::ceil(std::min(above, static_cast<double>(kBarCells)))) : 0;
    const QString bar = QString(lit, QChar(0x25AE)) + QString(kBarCells - lit, QChar(0x25AF)); // ▮ ▯
    // A minus sign, not a hyphen, as a screen reader should say it.
    const QString figure = peakDbfs < kShownFloorDbfs
                               ? QStringLiteral("−∞")
                               : QString::number(std::lround(peakDbfs)).replace('-', QChar(0x2212));
    return QStringLiteral("　%1 %2 dBFS").arg(bar, figure);
}

// The input in use is heard by the window's own level monitor too: before
// its peak stream delivers, the last second's peak stands in.
std::optional<double> peakOf(RecorderWindow& window, const std::vector<audio::InputLevel>& levels,
                             const LevelEntry& input)
{
    for (const audio::InputLevel& level : levels)
        if (level.name == input.source && level.values > 0)
            return level.peakDbfs;
    if (input.inUse) {
        const monitor::LevelFigures figures = window.tester().level.figures(monitor::RecentLevel::Clock::now());
        if (figures.frames > 0)
            return figures.peakDbfs;
    }
    return std::nullopt;
}

QString entryText(RecorderWindow& window, const std::vector<audio::InputLevel>& levels, const LevelEntry& input)
{
    QString text = input.text;
    if (const std::optional<double> peak = peakOf(window, levels, input))
        text += levelText(*peak);
    if (input.inUse)
        text += QStringLiteral("，") + inputVerdictText(window);
    return text;
}

std::vector<audio::InputLevel> levelsNow(RecorderWindow& window)
{
    audio::InputLevels* levels = window.input().inputLevels();
    return levels ? levels->levels(kShownSpan) : std::vector<audio::InputLevel>{};
}

// What the peak streams' thread and the UI thread share for one open menu.
struct Renewal {
    std::atomic<bool> posted{false}; // a renewal waits on the UI thread
    // UI thread only.
    RecorderWindow* window = nullptr;
    QPointer<QMenu> menu;
    std::vector<LevelEntry> inputs;

    void renew()
    {
        posted = false;
        if (!menu)
            return;
        const std::vector<audio::InputLevel> levels = levelsNow(*window);
        for (const LevelEntry& input : inputs)
            ui::renameChoice(*menu, input.index, entryText(*window, levels, input));
    }
};

} // namespace

void addLevels(RecorderWindow& window, std::vector<ui::MenuEntry>& entries, const std::vector<LevelEntry>& inputs)
{
    const std::vector<audio::InputLevel> levels = levelsNow(window);
    for (const LevelEntry& input : inputs)
        if (input.index >= 0 && static_cast<std::size_t>(input.index) < entries.size())
            entries[static_cast<std::size_t>(input.index)].text = entryText(window, levels, input);
}

void followLevels(RecorderWindow& window, QMenu& menu, std::vector<LevelEntry> inputs)
{
    audio::InputLevels* levels = window.input().inputLevels();
    if (!levels)
        return;
    auto renewal = std::make_shared<Renewal>();
    renewal->window = &window;
    renewal->menu = &menu;
    renewal->inputs = std::move(inputs);
    levels->setListener([renewal] {
        if (!renewal->posted.exchange(true))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [renewal] { renewal->renew(); }, Qt::QueuedConnection);
    });
    levels->watch();
    QObject::connect(&menu, &QObject::destroyed, [levels] {
        levels->setListener({});
        levels->unwatch();
    });
}

} // namespace sg::app
