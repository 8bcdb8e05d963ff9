#pragma once

namespace sg::record {
class WaveRecord;
}

namespace sg::app {

// What the window last started 录音1 for.
enum class RecorderUse {
    monitoring, // the background capture: nothing in it is kept
    buttonTake, // 按钮1's take, from the click until its save has ended
    panelTake,  // 按钮录音's take, for as long as 录音1 records or is paused
};

// The little state the window's handlers share, and the rules that read it.
// Everything here lives on the UI thread.
class WindowState {
public:
    explicit WindowState(const record::WaveRecord& recorder) : recorder_(recorder) {}

    // --- takes on 录音1 -------------------------------------------------------
    // The monitoring capture took 录音1 over.
    void monitoringStarted(bool started);
    // 按钮1 takes 录音1 from the click on, through the save.
    void buttonTakeBegins() { use_ = RecorderUse::buttonTake; }
    // The 按钮1 take was saved, or never started: 录音1 holds nothing to keep.
    void buttonTakeEnds();
    // 按钮录音 started a take (true) or left 录音1 with none to keep (false).
    void panelTakeStarted(bool started);

    [[nodiscard]] bool buttonTakeInProgress() const { return use_ == RecorderUse::buttonTake; }
    // A panel take runs or is paused. Read from 录音1 itself, so it ends with
    // the capture however that ends (按钮停止, 按钮1, a lost input).
    [[nodiscard]] bool panelTakeInProgress() const { return use_ == RecorderUse::panelTake && recorderRunning(); }
    // The monitoring restart must not take 录音1 away from such a take.
    [[nodiscard]] bool takeInProgress() const { return buttonTakeInProgress() || panelTakeInProgress(); }

    // --- the monitoring restart ----------------------------------------------
    // Never inside itself, and never under a take: it would drop the take.
    [[nodiscard]] bool restartAllowed() const { return !restartRunning_ && !takeInProgress(); }
    [[nodiscard]] bool restartRunning() const { return restartRunning_; }
    void setRestartRunning(bool running) { restartRunning_ = running; }
    // The last monitoring start found no usable input.
    [[nodiscard]] bool monitoringUnavailable() const { return monitoringUnavailable_; }

    // --- numbers the handlers keep ---------------------------------------------
    int restartCounter = 0;         // 时钟4 ticks since monitoring last (re)started
    int takeCounter = 0;            // number of the last saved recording
    int sizeCounter = 0;            // kb shown by 标签录音状态1, never reset
    int secondsCounter = 0;         // seconds shown by 标签录音状态, never reset
    bool spoolTroubleShown = false; // the take's disk trouble was reported

private:
    [[nodiscard]] bool recorderRunning() const;

    const record::WaveRecord& recorder_;
    RecorderUse use_ = RecorderUse::monitoring;
    bool restartRunning_ = false;
    bool monitoringUnavailable_ = false;
};

} // namespace sg::app
