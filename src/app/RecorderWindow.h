#pragma once

#include "app/InputEvents.h"
#include "app/InputTester.h"
#include "app/MonitoringController.h"
#include "app/WindowState.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/InertComponents.h"
#include "platform/shell/MediaPlay.h"
#include "platform/ui/Form.h"
#include "record/WaveRecord.h"

#include <memory>
#include <optional>
#include <string>

namespace sg::ui {
class StopSignalNotifier;
} // namespace sg::ui

namespace sg::audio {
class SoundPlayer;
class WaveInSystem;
} // namespace sg::audio

namespace sg::app {

// The recorder window: the main form, the components that do its work, every
// handler registered, and the state the handlers share. Everything here lives
// on the UI thread.
class RecorderWindow {
public:
    // `input` and `sounds` must outlive the window. `deviceOverride` (the
    // --device option) names the input for this run instead of the one the
    // user picked last.
    RecorderWindow(audio::WaveInSystem& input, audio::SoundPlayer& sounds,
                   std::optional<std::string> deviceOverride = std::nullopt);
    ~RecorderWindow();
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;

    // Fires the created event, shows the window, then starts monitoring and
    // recovers the takes a killed instance left.
    void show();

    [[nodiscard]] ui::Form& form() { return *form_; }
    [[nodiscard]] record::WaveRecord& recorder() { return recorder_; }          // 录音1
    [[nodiscard]] monitor::WaveInForm& levelMonitor() { return levelMonitor_; } // 录音音波1
    [[nodiscard]] shell::MediaPlay& mediaPlayer() { return mediaPlayer_; }      // 媒体播放1
    [[nodiscard]] audio::SoundPlayer& sounds() { return sounds_; }
    // The input the components open: the one picked in the menu on 画板1.
    [[nodiscard]] audio::WaveInSystem& input() { return tester_->selected; }
    [[nodiscard]] InputTester& tester() { return *tester_; }
    [[nodiscard]] WindowState& state() { return state_; }
    // The one owner of live monitoring and its restarts.
    [[nodiscard]] MonitoringController& monitoring() { return monitoring_; }
    // Owned here so that it goes first; installClosing creates it.
    void setStopSignals(std::unique_ptr<ui::StopSignalNotifier> notifier);
    [[nodiscard]] InputEvents& inputEvents() { return *inputEvents_; }

private:
    audio::SoundPlayer& sounds_;
    // Before the components, which open its input, and gone after them.
    std::unique_ptr<InputTester> tester_;
    // The form is declared first so that it goes last: the components below
    // stop their capture threads before the widgets and timers go.
    std::unique_ptr<ui::Form> form_;
    // The components in layout order. 录音2 and the volume and converter
    // components are placed but never used.
    record::WaveRecord recorder2_;     // 录音2
    shell::AudioConvert converter1_;   // 音频转换1
    shell::SysVolume volume_;          // 系统音量1
    shell::MediaPlay mediaPlayer_;     // 媒体播放1
    monitor::WaveInForm levelMonitor_; // 录音音波1
    record::WaveRecord recorder_;      // 录音1
    shell::AudioConvert converter2_;   // 音频转换2
    WindowState state_;
    MonitoringController monitoring_;
    // Destroyed in the reverse order: the window stops taking stop signals,
    // then stops following the server, before its components go.
    std::unique_ptr<InputEvents> inputEvents_;
    std::unique_ptr<ui::StopSignalNotifier> stopSignals_;
};

} // namespace sg::app
