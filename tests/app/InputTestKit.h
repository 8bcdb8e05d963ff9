// Shared by the input menu and level readout tests: a listing of inputs in a
// chosen order over the simulated input, which logs what each open asked for,
// and the helpers that open and read the menu on 画板1.
#pragma once

#include "WindowFixture.h"
#include "platform/audio/DeviceChoice.h"
#include "platform/audio/DeviceEvents.h"
#include "platform/audio/InputLevels.h"
#include "platform/audio/PcmFormat.h"
#include "platform/ui/Canvas.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sg::test {

// One open: the id of the input it reached and its sample rate.
struct OpenRecord {
    std::string id;
    int sampleRate = 0;
    bool operator==(const OpenRecord&) const = default;
};

// Every input's level as a test tells it: hear() stores the levels and
// tells the listener from a thread of its own, as the peak streams do from
// the server's thread.
class ToldLevels final : public audio::InputLevels {
public:
    void watch() override { ++watchers; }
    void unwatch() override { --watchers; }
    std::uint64_t generation() const override { return generation_.load(); }
    void setListener(std::function<void()> listener) override
    {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }
    std::vector<audio::InputLevel> levels(std::chrono::milliseconds) const override
    {
        std::lock_guard lock(mutex_);
        return levels_;
    }
    void hear(std::vector<audio::InputLevel> levels)
    {
        {
            std::lock_guard lock(mutex_);
            levels_ = std::move(levels);
        }
        ++generation_;
        std::thread([this] {
            std::function<void()> listener;
            {
                std::lock_guard lock(mutex_);
                listener = listener_;
            }
            if (listener)
                listener();
        }).join();
    }
    [[nodiscard]] bool listened() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(listener_);
    }

    std::atomic<int> watchers{0};

private:
    mutable std::mutex mutex_; // guards levels_ and listener_
    std::vector<audio::InputLevel> levels_;
    std::function<void()> listener_;
    std::atomic<std::uint64_t> generation_{0};
};

// The simulated input under another list of inputs; every open of number N
// records the id of the Nth input in device-number order. Once told what
// the server's events say (hear), it has events with that snapshot.
class ListedInput final : public audio::WaveInSystem, public audio::DeviceEvents {
public:
    explicit ListedInput(std::vector<audio::InputDevice> listing) : listing_(std::move(listing))
    {
        simulated.setDeviceCount(static_cast<unsigned>(listing_.size()));
    }

    void setListing(std::vector<audio::InputDevice> listing)
    {
        std::lock_guard lock(mutex_);
        listing_ = std::move(listing);
    }
    // The inputs the events last told of, in device-number order.
    void hear(std::vector<audio::InputDevice> heard)
    {
        std::lock_guard lock(mutex_);
        heard_ = std::move(heard);
    }
    std::vector<OpenRecord> opens()
    {
        std::lock_guard lock(mutex_);
        return opens_;
    }
    // The last open at `sampleRate`: which input the stream of that format reached.
    std::string lastOpenAt(int sampleRate)
    {
        std::lock_guard lock(mutex_);
        for (auto it = opens_.rbegin(); it != opens_.rend(); ++it)
            if (it->sampleRate == sampleRate)
                return it->id;
        return {};
    }

    unsigned deviceCount() override { return static_cast<unsigned>(devices().size()); }
    std::vector<audio::InputDevice> devices() override
    {
        std::lock_guard lock(mutex_);
        return listing_;
    }
    audio::PortError queryFormat(unsigned device, const audio::PcmFormat& format) override
    {
        return device < deviceCount() ? simulated.queryFormat(0, format) : audio::PortError::noDevice;
    }
    audio::PortError open(unsigned device, const audio::PcmFormat& format, audio::PortHandler handler,
                          std::unique_ptr<audio::WaveInPort>& port) override
    {
        const std::vector<audio::InputDevice> numbered = audio::numberedDevices(*this);
        if (device >= numbered.size())
            return audio::PortError::noDevice;
        {
            std::lock_guard lock(mutex_);
            opens_.push_back({numbered[device].id, format.sampleRate});
        }
        return simulated.open(0, format, std::move(handler), port);
    }

    audio::InputLevels* inputLevels() override { return levels; }
    audio::DeviceEvents* deviceEvents() override
    {
        std::lock_guard lock(mutex_);
        return heard_ ? this : nullptr;
    }
    std::uint64_t generation() const override { return 0; }
    std::optional<std::vector<audio::InputDevice>> snapshot() const override
    {
        std::lock_guard lock(mutex_);
        return heard_;
    }

    audio::SimulatedWaveIn simulated;
    audio::InputLevels* levels = nullptr; // none: no peak streams

private:
    mutable std::mutex mutex_; // guards the three fields below
    std::vector<audio::InputDevice> listing_;
    std::vector<OpenRecord> opens_;
    std::optional<std::vector<audio::InputDevice>> heard_;
};

// The inputs as a server lists them: a capture source, the default one, and
// the monitor of an output.
inline std::vector<audio::InputDevice> threeInputs()
{
    return {{"mic-a", "Mic A", false}, {"mic-b", "Mic B", true}, {"out.monitor", "Monitor of Out", false}};
}

constexpr int kLevelMonitorRate = 11025;
constexpr int kRecorderMonitorRate = 8000;

// Right-clicks 画板1 and returns the menu that is open (null when none).
inline QMenu* openInputMenu(app::RecorderWindow& window)
{
    ui::Canvas* canvas = window.form().canvas(QStringLiteral("画板1"));
    const QPoint inside(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, canvas->mapToGlobal(inside));
    QApplication::sendEvent(canvas, &event);
    for (QMenu* menu : canvas->findChildren<QMenu*>(QStringLiteral("choiceMenu")))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// What an input's entry shows after its name while the menu is open: its
// level ("　▮▮▮▯▯▯ −32 dBFS") and, for the input in use, the verdict.
inline const QRegularExpression& liveLevel()
{
    static const QRegularExpression level(
        QStringLiteral("(　[▮▯]+ (−?[0-9]+|−∞) dBFS)?(，(有信号|无声音|削波|无输入))?$"));
    return level;
}

// The menu's entries after its heading, as "text" without the live level,
// with "[x]" when checked and "(off)" when disabled.
inline QStringList menuEntries(QMenu& menu)
{
    QStringList entries;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        entries.append(QString(action->text()).remove(liveLevel()) +
                       (action->isChecked() ? QStringLiteral(" [x]") : QString()) +
                       (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return entries;
}

// Picks the entry at `index` (after the heading), or the first whose text
// starts with `text`, and lets the menu close.
inline bool pickEntry(QMenu& menu, const QString& text, int index = -1)
{
    int at = 0;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (at++ == index || (index < 0 && action->text().startsWith(text))) {
            action->trigger();
            menu.close();
            QApplication::processEvents();
            return true;
        }
    }
    return false;
}

} // namespace sg::test
