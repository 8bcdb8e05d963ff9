#pragma once

#include "app/InputSettings.h"
#include "monitor/RecentLevel.h"
#include "monitor/SoundFigures.h"
#include "monitor/WaveInForm.h"
#include "platform/audio/InputDeviceList.h"
#include "platform/audio/InputLevels.h"
#include "platform/audio/SelectableInput.h"
#include "platform/audio/SelfListening.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sg::app {

// What the window needs to act as a microphone tester: the input the user
// picked, the inputs listed off the UI thread for the menu on 画板1, and the
// level of the last second and the loudness and room tone of the last ten
// for its tooltip. UI thread, except the list's own
// thread inside InputDeviceList.
struct InputTester {
    // `system` is the server's input side, which must outlive the tester.
    explicit InputTester(audio::WaveInSystem& system) : selected(system), devices(system) {}
    ~InputTester()
    {
        if (othersWatched)
            othersWatched->unwatch();
        if (listening)
            listening->stop();
    }
    InputTester(const InputTester&) = delete;
    InputTester& operator=(const InputTester&) = delete;

    audio::SelectableInput selected; // what the window's components open
    audio::InputDeviceList devices;
    std::optional<RememberedInput> picked; // the input picked in the menu or remembered, for its description
    monitor::RecentLevel level{monitor::WaveInForm::kSampleRate};
    // Loudness, room tone and the loud part's peak of the last 10 s.
    monitor::SoundMeter sound{1, monitor::WaveInForm::kSampleRate, monitor::SoundMeter::kLiveSpanSeconds};
    std::uint64_t partsSeen = 0; // the level monitor's count of parts last fed to `level` and `sound`
    int ticksShown = 0;          // display ticks with the tooltip up, for renewing the list
    // The other inputs' levels, watched while the input in use is silent.
    std::optional<monitor::RecentLevel::Clock::time_point> silentSince;
    audio::InputLevels* othersWatched = nullptr; // non-null while watched
    // Hearing yourself: non-null while it runs; `speakerWarned` once the
    // loudspeaker box was shown.
    audio::SelfListening* listening = nullptr;
    bool listeningHeld = false; // paused while the window plays a sound
    bool speakerWarned = false;
};

// Chooses the input the window starts on: `deviceOverride` (--device) for
// this run, else the one remembered, else the default input.
void selectStartInput(InputTester& tester, const std::optional<std::string>& deviceOverride);

} // namespace sg::app
