// The secondary panel in 分组框2: the file list with its delete label, the
// record/pause/continue and stop buttons, the display buttons, the height
// toggle and the about box.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/MonitoringController.h"
#include "app/RecorderWindow.h"
#include "app/SelfListen.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/Files.h"
#include "platform/shell/MediaPlay.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/Colour.h"
#include "record/WaveRecord.h"

#include <QCoreApplication>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct PanelWords {
    Q_DECLARE_TR_FUNCTIONS(Panel)
};

using ui::Event;
using ui::Form;
using ui::MouseArgs;

// Controls of the panel.
const QString kPanel = QStringLiteral("分组框2");
const QString kFileList = QStringLiteral("列表框1");
const QString kRecordButton = QStringLiteral("按钮录音");
const QString kStopButton = QStringLiteral("按钮停止");
const QString kPlayButton = QStringLiteral("按钮播放");
const QString kPreviousButton = QStringLiteral("按钮上一曲");
const QString kNextButton = QStringLiteral("按钮下一曲");
const QString kHeightButton = QStringLiteral("按钮2");

// Window titles and their suffixes.
constexpr const char* kPlainTitle = QT_TRANSLATE_NOOP("Panel", "录音机");
constexpr const char* kPanelTitle = QT_TRANSLATE_NOOP("Panel", "木舟录音机");
constexpr const char* kRecordingSuffix = QT_TRANSLATE_NOOP("Panel", "．．．．．正在录制");
constexpr const char* kPausedSuffix = QT_TRANSLATE_NOOP("Panel", "．．．．．录制暂停");
constexpr const char* kStoppedSuffix = QT_TRANSLATE_NOOP("Panel", "．．．．．录制停止");

// Captions of 按钮录音: what its next click does.
constexpr const char* kRecordCaption = QT_TRANSLATE_NOOP("Panel", "录音");
constexpr const char* kPauseCaption = QT_TRANSLATE_NOOP("Panel", "暂停");
constexpr const char* kContinueCaption = QT_TRANSLATE_NOOP("Panel", "继续");

// Captions of 按钮2.
const QString kDownCaption = QStringLiteral("↓");
const QString kUpCaption = QStringLiteral("↑");

constexpr const char* kAboutText = QT_TRANSLATE_NOOP("Panel", "欢迎使用石榴论坛专用录音软件");
const QString kAboutTitle = QStringLiteral("bbs.example.org");

constexpr ui::Colour kHoverColour = ui::rgb(0, 96, 192); // 0xC06000
constexpr int kDeleteLabelOffset = 180;                  // below the pointer, in the panel
constexpr int kShortWindowMargin = 46;                   // below 按钮2

void setDisplayButtonsDisabled(Form& form, bool disabled)
{
    form.setDisabled(kPlayButton, disabled);
    form.setDisabled(kPreviousButton, disabled);
    form.setDisabled(kNextButton, disabled);
}

// What 按钮录音's next click does, kept and shown on its caption.
void showPanelNext(RecorderWindow& window, PanelRecordNext next)
{
    window.state().panelNext = next;
    const QString caption = next == PanelRecordNext::record  ? PanelWords::tr(kRecordCaption)
                            : next == PanelRecordNext::pause ? PanelWords::tr(kPauseCaption)
                                                             : PanelWords::tr(kContinueCaption);
    window.form().setCaption(kRecordButton, caption);
}

// Starts 录音1 and, when that worked, at once again. The second start is
// intended: the window has always done it, and it only drops the first
// start's few milliseconds of take. True when the first start worked.
bool startTwice(record::WaveRecord& recorder)
{
    if (!recorder.StartRecording())
        return false;
    (void)recorder.StartRecording();
    return true;
}

// 列表框1, left button pressed.
void onFileListLeftPressed(RecorderWindow& window)
{
    window.form().setVisible(control::kLabel8, false);
}

// 列表框1, right button pressed: the delete label appears under the pointer.
void onFileListRightPressed(RecorderWindow& window, const MouseArgs& mouse)
{
    Form& form = window.form();
    form.setVisible(control::kLabel8, true);
    form.move(control::kLabel8, mouse.x, static_cast<int>(static_cast<double>(mouse.y) + kDeleteLabelOffset));
}

// 列表框1, mouse moved: the pointer left the delete label.
void onFileListMouseMoved(RecorderWindow& window)
{
    window.form().setBackColour(control::kLabel8, ui::kDefaultColour);
}

// 标签8, mouse moved: the pointer is over the delete label.
void onDeleteLabelMouseMoved(RecorderWindow& window)
{
    window.form().setBackColour(control::kLabel8, kHoverColour);
}

// 标签8, left button released: deletes for good as many files as items are
// selected, each time the one the focus is on, and takes its item off the
// list whether or not the file went. Directories and missing paths are left
// alone by deleteFileForGood.
void onDeleteLabelLeftReleased(RecorderWindow& window)
{
    Form& form = window.form();
    const auto count = form.selectedItems(kFileList).size();
    for (std::size_t i = 0; i < count; ++i) {
        const QString file = form.itemText(kFileList, form.focusedItem(kFileList));
        shell::deleteFileForGood(file);
        form.deleteItem(kFileList, form.focusedItem(kFileList));
    }
}

// 列表框1, double-click on an item: plays the focused item's file.
void onFileListItemDoubleClicked(RecorderWindow& window)
{
    Form& form = window.form();
    const QString file = form.itemText(kFileList, form.focusedItem(kFileList));
    shell::MediaPlay& player = window.mediaPlayer();
    if (player.Open(file) && player.Play())
        followPlayback(window);
}

// 按钮录音 clicked: a fresh take every time, then record, pause or continue
// as its caption says. A 按钮1 take keeps 录音1: the click does nothing then.
void onRecordButtonClicked(RecorderWindow& window)
{
    WindowState& state = window.state();
    if (state.buttonTakeInProgress())
        return;
    Form& form = window.form();
    record::WaveRecord& recorder = window.recorder();
    recorder.SetRecordFormat(audio::kTakeFormat.channels, audio::kTakeFormat.sampleRate,
                             audio::kTakeFormat.bitsPerSample);
    const bool started = startTwice(recorder);
    if (started)
        window.monitoring().captureStarted();
    refreshWaveform(window);
    form.setTitle(PanelWords::tr(kPanelTitle));

    switch (state.panelNext) {
    case PanelRecordNext::record:
        form.setTitle(form.title() + PanelWords::tr(kRecordingSuffix));
        window.monitoring().resumePicture();
        showPanelNext(window, PanelRecordNext::pause);
        setDisplayButtonsDisabled(form, true);
        break;
    case PanelRecordNext::pause:
        form.setTitle(PanelWords::tr(kPanelTitle));
        if (recorder.IsRecording()) {
            recorder.PauseRecording();
            window.monitoring().stopPicture();
            showPanelNext(window, PanelRecordNext::resume);
            form.setTitle(form.title() + PanelWords::tr(kPausedSuffix));
        } else {
            form.setTitle(form.title() + PanelWords::tr(kStoppedSuffix));
        }
        break;
    case PanelRecordNext::resume:
        recorder.ResumeRecording();
        showPanelNext(window, PanelRecordNext::pause);
        window.monitoring().resumePicture();
        form.setTitle(form.title() + PanelWords::tr(kRecordingSuffix));
        break;
    }

    // The monitoring restart leaves 录音1 alone while the panel's take runs
    // or is paused; a take that never started does not hold it back.
    state.panelTakeStarted(started && state.panelNext != PanelRecordNext::record);
}

// 按钮停止 clicked; nothing while a 按钮1 take runs. The panel's take ends
// with the capture: the window reads that from 录音1.
void onStopButtonClicked(RecorderWindow& window)
{
    if (window.state().buttonTakeInProgress())
        return;
    Form& form = window.form();
    record::WaveRecord& recorder = window.recorder();
    form.setTitle(PanelWords::tr(kPlainTitle));
    if (!recorder.IsRecording())
        return;
    if (recorder.StopRecording()) {
        form.setTitle(form.title() + PanelWords::tr(kStoppedSuffix));
        window.monitoring().stopPicture();
    }
    setDisplayButtonsDisabled(form, false);
    showPanelNext(window, PanelRecordNext::record);
}

// 按钮播放 clicked: restarts capture and display in the format set last;
// nothing while a 按钮1 take runs.
void onPlayButtonClicked(RecorderWindow& window)
{
    if (window.state().buttonTakeInProgress())
        return;
    if (startTwice(window.recorder()))
        window.monitoring().captureStarted();
    window.monitoring().resumePicture();
}

// 按钮上一曲 and 按钮下一曲 clicked: the waveform freezes.
void onStopDisplayClicked(RecorderWindow& window)
{
    window.monitoring().stopPicture();
}

// 按钮2 clicked: the window shows the file list, or ends below 按钮2.
void onHeightButtonClicked(RecorderWindow& window)
{
    Form& form = window.form();
    bool& tall = window.state().tallWindow;
    if (tall) {
        form.setWindowHeight(static_cast<int>(static_cast<double>(form.top(kHeightButton)) + kShortWindowMargin));
        form.setCaption(kHeightButton, kDownCaption);
    } else {
        form.setWindowHeight(
            static_cast<int>(static_cast<double>(form.top(kFileList)) + static_cast<double>(form.height(kFileList))));
        form.setCaption(kHeightButton, kUpCaption);
    }
    tall = !tall;
}

// 分组框2 double-clicked.
void onPanelDoubleClicked()
{
    shell::showMessageBox(PanelWords::tr(kAboutText), kAboutTitle);
}

} // namespace

void installPanel(RecorderWindow& window)
{
    Form& form = window.form();
    RecorderWindow* w = &window;
    form.on(kFileList, Event::LeftPressed, [w] { onFileListLeftPressed(*w); });
    form.onMouse(kFileList, Event::RightPressed, [w](const MouseArgs& mouse) { onFileListRightPressed(*w, mouse); });
    form.on(kFileList, Event::MouseMoved, [w] { onFileListMouseMoved(*w); });
    form.on(kFileList, Event::ItemDoubleClicked, [w] { onFileListItemDoubleClicked(*w); });
    form.on(control::kLabel8, Event::MouseMoved, [w] { onDeleteLabelMouseMoved(*w); });
    form.on(control::kLabel8, Event::LeftReleased, [w] { onDeleteLabelLeftReleased(*w); });
    form.on(kRecordButton, Event::Clicked, [w] { onRecordButtonClicked(*w); });
    form.on(kStopButton, Event::Clicked, [w] { onStopButtonClicked(*w); });
    form.on(kPlayButton, Event::Clicked, [w] { onPlayButtonClicked(*w); });
    form.on(kPreviousButton, Event::Clicked, [w] { onStopDisplayClicked(*w); });
    form.on(kNextButton, Event::Clicked, [w] { onStopDisplayClicked(*w); });
    form.on(kHeightButton, Event::Clicked, [w] { onHeightButtonClicked(*w); });
    form.on(kPanel, Event::DoubleClicked, [] { onPanelDoubleClicked(); });
}

} // namespace sg::app
