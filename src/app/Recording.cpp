// Recording with 按钮1: a 2-channel, 44100 Hz, 16-bit take while 时钟2 and
// 时钟3 count size and seconds; the stop (按钮3's handler) saves it as the
// next numbered file in the recordings folder and stores that number.
// The take spools to the user's spool folder while it is captured, so a
// killed window loses at most its last second; the save renames the spool.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/MonitoringController.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/Files.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/NumberText.h"
#include "record/CWaveInDevice.h"
#include "record/SpoolFolder.h"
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
// does not exist yet, so no recording is ever written over. The name is
// claimed without replacing: when another instance took it a moment
// earlier, the next free number is tried.
SaveOutcome saveTake(RecorderWindow& window)
{
    // The folder may have gone while recording.
    (void)shell::createDirectories(recordingsFolder());
    std::optional<int> number = nextFreeTakeNumber(window.state().takeCounter);
    while (number) {
        SaveOutcome outcome = writeTake(window.recorder(), takeFile(*number), *number);
        if (outcome.saved || !QFileInfo::exists(outcome.path))
            return outcome;
        number = nextFreeTakeNumber(*number);
    }
    return {false, 0, recordingsFolder(), QStringLiteral("no free recording number is left")};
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
    shell::showMessageBox(text, control::kMessageTitle, shell::MessageIcon::warning);
}

// `spool` is where the audio stays when even the rescue failed ("" for a
// take in memory).
QString saveFailureText(const SaveOutcome& outcome, const SaveOutcome& rescue, const QString& spool)
{
    QString text = QStringLiteral("录音没有保存。\n文件：%1\n原因：%2").arg(outcome.path, outcome.cause);
    if (rescue.saved)
        return text + QStringLiteral("\n录音已另存为：%1").arg(rescue.path);
    text += QStringLiteral("\n另存为 %1 也没有成功：%2").arg(rescue.path, rescue.cause);
    if (!spool.isEmpty())
        text += QStringLiteral("\n录下的声音保留在 %1，下次启动本程序时会恢复为录音文件。").arg(spool);
    return text;
}

// The spool of the take the recorder holds, "" for a take in memory.
QString spoolPath(record::WaveRecord& recorder)
{
    const auto spool = recorder.Spool();
    return spool ? QString::fromStdString(spool->Path().string()) : QString();
}

// Neither the numbered file nor the home folder took the take: its spool
// stays on disk for the next start's recovery, and the message says where.
void reportUnsavedTake(RecorderWindow& window, const SaveOutcome& outcome)
{
    const SaveOutcome rescue = rescueTake(window);
    QString spool;
    if (!rescue.saved) {
        window.recorder().KeepSpool();
        spool = spoolPath(window.recorder());
    }
    showProblem(saveFailureText(outcome, rescue, spool));
}

// A write error on the spool during the take: the capture goes on and the
// engine keeps the rest in memory; the user hears of it at once.
void reportSpoolTrouble(RecorderWindow& window)
{
    const auto spool = window.recorder().Spool();
    if (!spool || !spool->HasWriteError() || window.state().spoolTroubleShown)
        return;
    window.state().spoolTroubleShown = true;
    showProblem(QStringLiteral("录音无法写入磁盘：%1\n文件：%2\n录音继续进行，之后录下的声音暂存在内存中，"
                               "停止录音时一并保存。")
                    .arg(QString::fromStdString(spool->WriteError()), spoolPath(window.recorder())));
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
    window.monitoring().restartSoon(RestartReason::takeEnded); // the display must not stay flat
    showProblem(QStringLiteral("无法开始录音。\n原因：%1").arg(cause));
}

// Starts the take spooled in the user's spool folder; when no spool can be
// made there, in memory as before. Only this take spools: the spool path is
// cleared at once, so the monitoring capture and the panel keep memory.
bool startSpooledTake(record::WaveRecord& recorder)
{
    const std::filesystem::path folder = record::UserSpoolFolder();
    if (!folder.empty()) {
        recorder.SetSpool(record::NewSpoolPath(folder));
        const bool started = recorder.StartRecording();
        recorder.SetSpool({});
        if (started || !recorder.LastError().starts_with("cannot create "))
            return started;
    }
    return recorder.StartRecording();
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
    window.state().spoolTroubleShown = false;
    if (!startSpooledTake(recorder)) {
        abandonStart(window, startFailureCause(window));
        return;
    }
    window.monitoring().captureStarted();
    setDisplayRunning(window, true);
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
    setDisplayRunning(window, false);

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
        reportUnsavedTake(window, outcome);
    else if (trouble.any())
        showProblem(troubleText(outcome, trouble));
    window.state().buttonTakeEnds();
    // A take whose input went does not leave the display flat.
    if (trouble.health != audio::PortError::ok)
        window.monitoring().restartSoon(RestartReason::takeEnded);
}

// 按钮1 clicked: starts a take, or stops the one that runs (its caption
// shows which).
void onButton1Clicked(RecorderWindow& window)
{
    if (!window.state().buttonTakeInProgress()) {
        startRecording(window);
        return;
    }
    window.form().setCaption(control::kButton1, kStartCaption);
    onButton3Clicked(window);
}

// A take that ends with the window and never got a frame is not saved: it
// would be an empty numbered file. Its empty spool goes at the next start.
void dropEmptyTake(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setCaption(control::kButton1, kStartCaption);
    form.setPeriod(kSizeTimer, 0);
    form.setPeriod(kSecondsTimer, 0);
    setDisplayRunning(window, false);
    enableAfterStop(form);
    form.setCaption(control::kStatusLabel, control::kReadyStatus);
    window.state().buttonTakeEnds();
}

// 时钟2 tick
void onSizeTimerTick(RecorderWindow& window)
{
    int& counter = window.state().sizeCounter;
    counter = addWrapping(counter, kKilobytesPerSecond);
    window.form().setCaption(kSizeLabel, shell::integerToText(counter) + QStringLiteral("kb"));
    reportSpoolTrouble(window);
}

// 时钟3 tick
void onSecondsTimerTick(RecorderWindow& window)
{
    int& counter = window.state().secondsCounter;
    counter = addWrapping(counter, 1);
    window.form().setCaption(kSecondsLabel, shell::integerToText(counter) + QStringLiteral("秒"));
}

} // namespace

void finishButtonTake(RecorderWindow& window)
{
    if (!window.state().buttonTakeInProgress())
        return;
    record::WaveRecord& recorder = window.recorder();
    (void)recorder.StopRecording(); // the last buffer comes into the take
    if (recorder.TakeFrames() == 0)
        dropEmptyTake(window);
    else
        onButton1Clicked(window);
}

void installRecording(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.on(control::kButton1, ui::Event::Clicked, [&window] { onButton1Clicked(window); });
    form.on(control::kButton3, ui::Event::Clicked, [&window] { onButton3Clicked(window); });
    form.on(kSizeTimer, ui::Event::Tick, [&window] { onSizeTimerTick(window); });
    form.on(kSecondsTimer, ui::Event::Tick, [&window] { onSecondsTimerTick(window); });
}

} // namespace sg::app
