// Recording with 按钮1: a 2-channel, 44100 Hz, 16-bit take while 时钟2 and
// 时钟3 count size and seconds; the stop (按钮3's handler) saves it as the
// next numbered file in the recordings folder and stores that number.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/Files.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/NumberText.h"
#include "record/CWaveInDevice.h"
#include "record/WaveFileError.h"
#include "record/WaveRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>

namespace sg::app {

namespace {

const QString kSizeTimer = QStringLiteral("时钟2");
const QString kSecondsTimer = QStringLiteral("时钟3");
const QString kSizeLabel = QStringLiteral("标签录音状态1");
const QString kSecondsLabel = QStringLiteral("标签录音状态");

const QString kStartCaption = QStringLiteral("开始录音");
const QString kStopCaption = QStringLiteral("停止录音");
const QString kRecordingStatus = QStringLiteral("正在录音中.....");
const QString kFinishedStatus = QStringLiteral("完成录音.....");
const QString kSavingStatus = QStringLiteral("正在保存.....");
const QString kSaveFailedStatus = QStringLiteral("保存失败.....");
const QString kStartFailedStatus = QStringLiteral("无法录音.....");
const QString kMessageTitle = QStringLiteral("松果麦克风测试 录音机");

constexpr int kCounterPeriodMs = 1000;
constexpr int kKilobytesPerSecond = 1411; // 2 ch x 44100 Hz x 16 bit, in kbit

// The counters run for the life of the process; past the int range they
// wrap as 32-bit counters do instead of overflowing.
int addWrapping(int counter, int step)
{
    return static_cast<int>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(step));
}

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

// Shows the busy pointer for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// What the capture reported when it was stopped: nothing of it is lost by
// the save, but the user should know the take is incomplete.
struct CaptureTrouble {
    QString stopError; // StopRecording's cause, "" when it succeeded
    std::uint64_t droppedFrames = 0;
    audio::PortError health = audio::PortError::ok;

    [[nodiscard]] bool any() const
    {
        return !stopError.isEmpty() || droppedFrames > 0 || health != audio::PortError::ok;
    }
};

struct SaveOutcome {
    bool saved = false;
    int number = 0;
    QString path;
    QString cause; // why the save failed
};

// Writes the take the recorder holds to `path`, never over an existing file.
SaveOutcome writeTake(record::WaveRecord& recorder, const QString& path, int number = 0)
{
    SaveOutcome outcome{false, number, path, {}};
    const BusyCursor busy;
    try {
        outcome.saved = recorder.SaveRecording(toPath(path), false);
        if (!outcome.saved)
            outcome.cause = QString::fromStdString(recorder.LastError());
    } catch (const record::WaveFileError& error) {
        outcome.cause = QString::fromStdString(error.cause());
    } catch (const std::exception& error) {
        outcome.cause = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Saves the take under the first number after the take counter whose file
// does not exist yet, so no recording is ever written over.
SaveOutcome saveTake(RecorderWindow& window)
{
    // The folder may have gone while recording.
    (void)shell::createDirectories(recordingsFolder());
    const std::optional<int> number = nextFreeTakeNumber(window.state().takeCounter);
    if (!number)
        return {false, 0, recordingsFolder(), QStringLiteral("no free recording number is left")};
    return writeTake(window.recorder(), takeFile(*number), *number);
}

// When the numbered file cannot be written, the take goes to the home
// folder under a name of its own, so that it outlives the program.
SaveOutcome rescueTake(RecorderWindow& window)
{
    const QString base = QDir::homePath() + QStringLiteral("/songguo-mic-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base + QStringLiteral(".wav");
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("-%1.wav").arg(n);
    return writeTake(window.recorder(), path);
}

void showProblem(const QString& text)
{
    shell::showMessageBox(text, kMessageTitle, shell::MessageIcon::warning);
}

QString saveFailureText(const SaveOutcome& outcome, const SaveOutcome& rescue)
{
    QString text = QStringLiteral("录音没有保存。\n文件：%1\n原因：%2").arg(outcome.path, outcome.cause);
    if (rescue.saved)
        text += QStringLiteral("\n录音已另存为：%1").arg(rescue.path);
    else
        text += QStringLiteral("\n另存为 %1 也没有成功：%2").arg(rescue.path, rescue.cause);
    return text;
}

QString troubleText(const SaveOutcome& outcome, const CaptureTrouble& trouble)
{
    QStringList lines{QStringLiteral("录音已保存为 %1，但录下的声音不完整：").arg(outcome.path)};
    if (trouble.health != audio::PortError::ok)
        lines << QStringLiteral("输入设备在录音中停止送出声音（%1）。")
                     .arg(QString::fromUtf8(audio::describe(trouble.health)));
    if (trouble.droppedFrames > 0)
        lines << QStringLiteral("有 %1 帧声音没能录下。").arg(trouble.droppedFrames);
    if (!trouble.stopError.isEmpty())
        lines << QStringLiteral("停止录音时出错：%1").arg(trouble.stopError);
    return lines.join(u'\n');
}

// The buttons as a stop leaves them.
void enableAfterStop(ui::Form& form)
{
    form.setDisabled(control::kButton4, false);
    form.setDisabled(control::kButton1, false);
    form.setDisabled(control::kButton6, false);
    form.setDisabled(control::kButton5, false);
    form.setDisabled(control::kButton3, true);
}

// Why 录音1 could not start. Without an audio server the recorder's words
// send the user to the recording format; the window names the server alone.
QString startFailureCause(RecorderWindow& window)
{
    const audio::PcmFormat format = audio::kTakeFormat;
    const audio::PortError server = window.input().queryFormat(record::CWaveInDevice::kDefaultInput, format);
    if (server == audio::PortError::serverGone)
        return QString::fromUtf8(audio::describe(server));
    return QString::fromStdString(window.recorder().LastError());
}

// A recording that could not start leaves the window idle, and nothing is
// written: no file, no step of the take counter.
void abandonStart(RecorderWindow& window, const QString& cause)
{
    ui::Form& form = window.form();
    form.setCaption(control::kButton1, kStartCaption);
    form.setPeriod(kSizeTimer, 0);
    form.setPeriod(kSecondsTimer, 0);
    enableAfterStop(form);
    form.setCaption(control::kStatusLabel, kStartFailedStatus);
    window.state().buttonTakeEnds();
    window.inputEvents().requestMonitoringRestart(); // the display must not stay flat
    showProblem(QStringLiteral("无法开始录音。\n原因：%1").arg(cause));
}

void startRecording(RecorderWindow& window)
{
    ui::Form& form = window.form();
    window.state().buttonTakeBegins(); // keeps the monitoring restart and the panel away
    form.setCaption(control::kButton1, kStopCaption);
    (void)shell::createDirectories(recordingsFolder()); // a failure shows at the save
    window.state().takeCounter = readTakeCounter();
    record::WaveRecord& recorder = window.recorder();
    (void)recorder.SetRecordFormat(audio::kTakeFormat.channels, audio::kTakeFormat.sampleRate,
                                   audio::kTakeFormat.bitsPerSample);
    if (!recorder.StartRecording()) {
        abandonStart(window, startFailureCause(window));
        return;
    }
    (void)window.levelMonitor().Start();
    form.setPeriod(control::kTimer1, audio::kDisplayPeriodMs);
    form.setPeriod(kSizeTimer, kCounterPeriodMs);
    form.setPeriod(kSecondsTimer, kCounterPeriodMs);
    form.setCaption(control::kStatusLabel, kRecordingStatus);
    refreshWaveform(window);
    form.setDisabled(control::kButton3, false);
    form.setDisabled(control::kButton4, true);
    form.setDisabled(control::kButton6, true);
    form.setDisabled(control::kButton5, true);
}

// 按钮3 clicked (hidden; 按钮1 runs it): stop and save. The take counter
// and Record.ini move on only once the file is written.
void onButton3Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setCaption(control::kStatusLabel, kFinishedStatus);
    form.setPeriod(kSizeTimer, 0);
    form.setPeriod(kSecondsTimer, 0);
    record::WaveRecord& recorder = window.recorder();
    CaptureTrouble trouble;
    if (!recorder.StopRecording())
        trouble.stopError = QString::fromStdString(recorder.LastError());
    trouble.droppedFrames = recorder.DroppedFrames();
    trouble.health = recorder.Health();
    form.setPeriod(control::kTimer1, 0);

    const SaveOutcome outcome = saveTake(window);
    if (outcome.saved) {
        window.state().takeCounter = outcome.number;
        // A counter that cannot be stored costs nothing: the next save
        // skips the numbers already on disk.
        (void)writeTakeCounter(outcome.number);
    }

    form.setCaption(control::kStatusLabel, kSavingStatus);
    enableAfterStop(form);
    form.setCaption(control::kStatusLabel, outcome.saved ? control::kReadyStatus : kSaveFailedStatus);
    // The take is still protected while the user reads the message.
    if (!outcome.saved)
        showProblem(saveFailureText(outcome, rescueTake(window)));
    else if (trouble.any())
        showProblem(troubleText(outcome, trouble));
    window.state().buttonTakeEnds();
}

// 按钮1 clicked: its caption tells whether it starts or stops.
void onButton1Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    if (form.caption(control::kButton1) == kStartCaption) {
        startRecording(window);
        return;
    }
    form.setCaption(control::kButton1, kStartCaption);
    onButton3Clicked(window);
}

// 时钟2 tick
void onSizeTimerTick(RecorderWindow& window)
{
    int& counter = window.state().sizeCounter;
    counter = addWrapping(counter, kKilobytesPerSecond);
    window.form().setCaption(kSizeLabel, shell::integerToText(counter) + QStringLiteral("kb"));
}

// 时钟3 tick
void onSecondsTimerTick(RecorderWindow& window)
{
    int& counter = window.state().secondsCounter;
    counter = addWrapping(counter, 1);
    window.form().setCaption(kSecondsLabel, shell::integerToText(counter) + QStringLiteral("秒"));
}

} // namespace

void installRecording(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.on(control::kButton1, ui::Event::Clicked, [&window] { onButton1Clicked(window); });
    form.on(control::kButton3, ui::Event::Clicked, [&window] { onButton3Clicked(window); });
    form.on(kSizeTimer, ui::Event::Tick, [&window] { onSizeTimerTick(window); });
    form.on(kSecondsTimer, ui::Event::Tick, [&window] { onSecondsTimerTick(window); });
}

} // namespace sg::app
