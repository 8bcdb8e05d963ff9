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

// What the next click of the panel's 按钮录音 does (its caption shows it).
enum class PanelRecordNext { record, pause, resume };

// The little state the window's handlers share, and the rules that read it.
// Whether 录音1 captures is read from 录音1's own state, never kept here; the
// captions and timer periods only show this state, no handler reads them.
// Everything here lives on the UI thread.
class WindowState {
public:
    explicit WindowState(const record::WaveRecord& recorder) : recorder_(recorder) {}

    // --- takes on 录音1 -------------------------------------------------------
    // The monitoring capture takes 录音1 over.
    void monitoringStarts() { use_ = RecorderUse::monitoring; }
    // 按钮1 takes 录音1 from the click on, through the save.
    void buttonTakeBegins() { use_ = RecorderUse::buttonTake; }
    // The 按钮1 take was saved, or never started: 录音1 holds nothing to keep.
    void buttonTakeEnds();
    // 按钮录音 started a take (true) or left 录音1 with none to keep (false).
    void panelTakeStarted(bool started);

    [[nodiscard]] bool buttonTakeInProgress() const { return use_ == RecorderUse::buttonTake; }
    // A panel take runs or is paused. Read from 录音1 itself, so it ends with
    // the capture however that ends (按钮停止, 按钮1, a lost input).
    [[nodiscard]] bool panelTakeInProgress() const;
    // The monitoring restart must not take 录音1 away from such a take.
    [[nodiscard]] bool takeInProgress() const { return buttonTakeInProgress() || panelTakeInProgress(); }
    // The last monitoring start found no usable input (录音1 says so).
    [[nodiscard]] bool monitoringUnavailable() const;

    // --- what the controls show ----------------------------------------------
    bool playing = false; // 按钮4 plays the last take; its next click stops it
    PanelRecordNext panelNext = PanelRecordNext::record;
    bool tallWindow = false; // 按钮2 showed the file list; its next click hides it

    // --- numbers the handlers keep ---------------------------------------------
    int takeCounter = 0;            // number of the last saved recording
    int sizeCounter = 0;            // kb shown by 标签录音状态1, never reset
    int secondsCounter = 0;         // seconds shown by 标签录音状态, never reset
    bool spoolTroubleShown = false; // the take's disk trouble was reported

private:
    const record::WaveRecord& recorder_;
    RecorderUse use_ = RecorderUse::monitoring;
};

} // namespace sg::app
