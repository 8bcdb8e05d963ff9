// The input menu: a right click on 画板1 lists the inputs in the order the
// `devices` command prints them, the one in use checked and the server's
// default marked; picking one moves monitoring to it and remembers it. The
// last entry goes back to following the server's default input.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/InputCauses.h"
#include "app/InputSettings.h"
#include "app/InputTester.h"
#include "app/MenuLevels.h"
#include "app/MonitoringController.h"
#include "app/RecorderWindow.h"
#include "app/SelfListen.h"
#include "platform/audio/DeviceEvents.h"
#include "platform/ui/ChoiceMenu.h"

#include <QCoreApplication>
#include <QMenu>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct InputMenuWords {
    Q_DECLARE_TR_FUNCTIONS(InputMenu)
};

constexpr const char* kMenuTitle = QT_TRANSLATE_NOOP("InputMenu", "输入设备");
constexpr const char* kDefaultMark = QT_TRANSLATE_NOOP("InputMenu", "（默认）");
constexpr const char* kAbsentMark = QT_TRANSLATE_NOOP("InputMenu", "（未连接）");
constexpr const char* kFollowDefault = QT_TRANSLATE_NOOP("InputMenu", "跟随默认输入");

// For an input without server events: the longest the UI thread waits for a
// fresh list before it shows the last one.
constexpr std::chrono::milliseconds kListWait{100};

// The inputs in device-number order: what the server's events last told,
// without a wait; else a fresh listing.
std::vector<audio::InputDevice> listedInputs(RecorderWindow& window)
{
    InputTester& tester = window.tester();
    tester.devices.refresh();
    if (const audio::DeviceEvents* events = window.input().deviceEvents())
        if (auto heard = events->snapshot())
            return std::move(*heard);
    return tester.devices.latest(kListWait);
}

// Makes `picked` the window's input (none: the server's default, whichever
// it is now or later) and moves monitoring there.
void chooseInput(RecorderWindow& window, const std::optional<RememberedInput>& picked)
{
    InputTester& tester = window.tester();
    tester.selected.selectId(picked ? std::optional<std::string>(picked->id) : std::nullopt);
    tester.picked = picked;
    if (picked)
        rememberInput(*picked);
    else
        forgetRememberedInput();
    tester.level.clear();
    tester.sound = monitor::SoundMeter(1, monitor::WaveInForm::kSampleRate, monitor::SoundMeter::kLiveSpanSeconds);
    window.monitoring().restart(RestartReason::inputPicked);
    tester.devices.refresh();
}

// Picks the listed input whose server name is `id`, as its menu entry does.
void pickInput(RecorderWindow& window, const std::vector<audio::InputDevice>& devices, const std::string& id)
{
    for (const audio::InputDevice& device : devices)
        if (device.id == id)
            chooseInput(window, RememberedInput{device.id, device.description});
}

// From the keyboard, the entry of the input in use is the current one, so a
// screen reader says its level and verdict at once.
void showInputMenu(RecorderWindow& window, QPoint place, bool fromKeyboard)
{
    InputTester& tester = window.tester();
    const std::vector<audio::InputDevice> devices = listedInputs(window);
    const auto inUse = tester.selected.inUse(devices);
    const auto selectedId = tester.selected.selectedId();

    std::vector<ui::MenuEntry> entries;
    std::vector<LevelEntry> levelEntries;
    bool selectedListed = false;
    for (unsigned i = 0; i < devices.size(); ++i) {
        const audio::InputDevice& device = devices[i];
        QString text = QString::fromStdString(device.description);
        if (device.isDefault)
            text += InputMenuWords::tr(kDefaultMark);
        levelEntries.push_back({static_cast<int>(entries.size()), device.id, text, inUse == i});
        entries.push_back({text, inUse == i, true});
        selectedListed = selectedListed || (selectedId && device.id == *selectedId);
    }
    if (selectedId && !selectedListed) {
        const std::string& name = tester.picked ? tester.picked->description : *selectedId;
        entries.push_back({QString::fromStdString(name) + InputMenuWords::tr(kAbsentMark), false, false});
    }
    // Picking the default device pins that device; this entry follows
    // whichever input the server calls its default, now and later.
    const int followIndex = static_cast<int>(entries.size());
    entries.push_back({InputMenuWords::tr(kFollowDefault), tester.selected.followsDefault(), true, true});
    int listenIndex = -1;
    if (const std::optional<ui::MenuEntry> listen = selfListenEntry(window)) {
        listenIndex = static_cast<int>(entries.size());
        entries.push_back(*listen);
    }
    // The mends of the causes found, above the inputs.
    MendEntries mends(window);
    std::vector<ui::MenuEntry> mendEntries = mends.entries();
    if (!mendEntries.empty() && !entries.empty())
        entries.front().separated = true;
    entries.insert(entries.begin(), mendEntries.begin(), mendEntries.end());
    int current = -1;
    for (LevelEntry& entry : levelEntries) {
        entry.index += mends.count();
        if (entry.inUse && fromKeyboard)
            current = entry.index;
    }
    addLevels(window, entries, levelEntries);
    QMenu* menu = ui::popUpChoiceMenu(
        window.form().widget(control::kCanvas1), place, InputMenuWords::tr(kMenuTitle), entries,
        [&window, devices, followIndex, listenIndex, mends](int index) {
            if (index < mends.count()) {
                const MendEntries::Outcome outcome = mends.apply(window, index);
                if (outcome == MendEntries::Outcome::followDefault && !window.tester().selected.followsDefault())
                    chooseInput(window, std::nullopt);
                if (outcome == MendEntries::Outcome::pickInput)
                    pickInput(window, devices, mends.inputToPick(index).value_or(""));
                return;
            }
            index -= mends.count();
            if (index >= 0 && index == listenIndex) {
                toggleSelfListen(window);
            } else if (index == followIndex) {
                chooseInput(window, std::nullopt);
            } else if (index >= 0 && static_cast<std::size_t>(index) < devices.size()) {
                const audio::InputDevice& device = devices[static_cast<std::size_t>(index)];
                chooseInput(window, RememberedInput{device.id, device.description});
            }
        },
        current);
    followLevels(window, *menu, std::move(levelEntries));
}

} // namespace

void selectStartInput(InputTester& tester, const std::optional<std::string>& deviceOverride)
{
    if (deviceOverride) {
        // Like a remembered pick: the default input stands in while it is absent.
        tester.selected.selectNamed(*deviceOverride, audio::SelectableInput::WhenAbsent::openDefault);
    } else if ((tester.picked = loadRememberedInput())) {
        tester.selected.selectId(tester.picked->id);
    }
    tester.devices.refresh();
}

void installInputMenu(RecorderWindow& window)
{
    if (ui::Canvas* canvas = window.form().canvas(control::kCanvas1))
        canvas->setContextMenuHandler(
            [&window](QPoint place, bool fromKeyboard) { showInputMenu(window, place, fromKeyboard); });
}

} // namespace sg::app
