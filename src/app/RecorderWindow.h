#pragma once

#include "platform/ui/Form.h"

#include <memory>

namespace sg::audio {
class SoundPlayer;
class WaveInSystem;
} // namespace sg::audio
namespace sg::monitor {
class WaveInForm;
}
namespace sg::record {
class WaveRecord;
}
namespace sg::shell {
class MediaPlay;
}

namespace sg::app {

// The recorder window: the main form with its components attached and every
// handler registered, plus the little state the handlers share. Everything
// here lives on the UI thread.
class RecorderWindow {
public:
    // `input` and `sounds` must outlive the window.
    RecorderWindow(audio::WaveInSystem& input, audio::SoundPlayer& sounds);
    ~RecorderWindow();
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;

    // Fires the created event (monitoring starts) and shows the window.
    void show();

    [[nodiscard]] ui::Form& form() { return *form_; }
    [[nodiscard]] record::WaveRecord& recorder();      // 录音1
    [[nodiscard]] monitor::WaveInForm& levelMonitor(); // 录音音波1
    [[nodiscard]] shell::MediaPlay& mediaPlayer();     // 媒体播放1
    [[nodiscard]] audio::SoundPlayer& sounds() { return sounds_; }
    [[nodiscard]] audio::WaveInSystem& input() { return input_; }

    // --- shared state -------------------------------------------------------
    int restartCounter = 0;             // 时钟4 ticks since monitoring last (re)started
    bool restartRunning = false;        // the monitoring restart is in progress
    bool monitoringUnavailable = false; // the last monitoring start found no usable input
    int takeCounter = 0;                // number of the last saved recording
    int sizeCounter = 0;                // kb shown by 标签录音状态1, never reset
    int secondsCounter = 0;             // seconds shown by 标签录音状态, never reset
    bool recordingActive = false;       // 按钮1 started a recording not yet stopped
    bool panelRecordingActive = false;  // 按钮录音 started a recording not yet stopped

    // A recording made with 按钮1 or with the panel is running or paused: the
    // monitoring restart must not take the recorder away from it.
    [[nodiscard]] bool recordingInProgress() const { return recordingActive || panelRecordingActive; }

private:
    audio::WaveInSystem& input_;
    audio::SoundPlayer& sounds_;
    std::unique_ptr<ui::Form> form_;
};

} // namespace sg::app
