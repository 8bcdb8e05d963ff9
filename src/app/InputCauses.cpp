// The causes of a silent input in the window: named in the tooltip of 画板1,
// mended from its menu.
#include "app/InputCauses.h"

#include "app/CauseText.h"
#include "app/RecorderWindow.h"
#include "platform/audio/InputLevels.h"
#include "platform/audio/InputServerState.h"

#include <QCoreApplication>

#include <chrono>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct InputCausesWords {
    Q_DECLARE_TR_FUNCTIONS(InputCauses)
};

// The longest the window's thread waits for the server to carry out a
// mend; it keeps handling its events meanwhile (the server waiter).
constexpr std::chrono::milliseconds kMendWait{1500};
constexpr const char* kSoundOnOtherInput = "sound-on-other-input";

} // namespace

std::vector<monitor::Cause> inputCauses(RecorderWindow& window, const std::optional<monitor::LevelFigures>& lastSecond,
                                        const std::optional<monitor::SoundFigures>& sound)
{
    std::optional<audio::InputServerState> state;
    if (audio::ServerInputControl* control = window.input().serverInput())
        state = control->state();
    // The other inputs count over the same second, while they are watched.
    std::optional<std::vector<audio::InputLevel>> levels;
    if (audio::InputLevels* watched = window.tester().othersWatched)
        levels = watched->levels(std::chrono::seconds(1));
    return monitor::diagnose(
        {state ? &*state : nullptr, window.input().deviceId(0), lastSecond, sound, levels ? &*levels : nullptr});
}

QString causeLines(const std::vector<monitor::Cause>& causes)
{
    QString lines;
    for (const monitor::Cause& cause : causes)
        lines += InputCausesWords::tr("\n原因：") + causeText(cause);
    return lines;
}

std::optional<std::string> MendEntries::inputToPick(int index) const
{
    if (index < 0 || index >= count() || mends_[static_cast<std::size_t>(index)].id != kSoundOnOtherInput)
        return std::nullopt;
    return mends_[static_cast<std::size_t>(index)].mend->choice;
}

MendEntries::MendEntries(RecorderWindow& window)
{
    const monitor::LevelFigures figures = window.tester().level.figures(monitor::RecentLevel::Clock::now());
    const monitor::SoundFigures sound = window.tester().sound.figures();
    for (monitor::Cause& cause : inputCauses(window, figures.frames ? std::optional(figures) : std::nullopt, sound))
        if (cause.mend)
            mends_.push_back(std::move(cause));
}

std::vector<ui::MenuEntry> MendEntries::entries() const
{
    std::vector<ui::MenuEntry> entries;
    for (const monitor::Cause& cause : mends_)
        entries.push_back({mendText(cause), false, true});
    return entries;
}

MendEntries::Outcome MendEntries::apply(RecorderWindow& window, int index) const
{
    audio::ServerInputControl* control = window.input().serverInput();
    if (!control || index < 0 || index >= count())
        return Outcome::failed;
    const monitor::Cause& cause = mends_[static_cast<std::size_t>(index)];
    const audio::Mend& mend = *cause.mend;
    // The sound is on another input: the window picks it, as from the menu,
    // and leaves the server's default as it is.
    if (cause.id == kSoundOnOtherInput)
        return Outcome::pickInput;
    if (!control->apply(mend, kMendWait))
        return Outcome::failed;
    return mend.kind == audio::Mend::Kind::useRealInput ? Outcome::followDefault : Outcome::applied;
}

} // namespace sg::app
