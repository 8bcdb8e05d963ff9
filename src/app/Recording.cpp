// Recording with 按钮1: a 2-channel, 44100 Hz, 16-bit take while 时钟2 and
// 时钟3 count size and seconds; the stop (按钮3's handler) saves it as the
// next numbered file in the recordings folder and stores that number.
// The take spools while it is captured (the first spool place that works),
// so a killed window loses at most its last second; the save renames the
// spool. Where the file goes is record/TakeFiles' policy; the window brings
// its numbering (the counter in Record.ini).
#include "app/ControlNames.h"
#include "app/FailureText.h"
#include "app/Handlers.h"
#include "app/MonitoringController.h"
#include "app/PathText.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "monitor/WaveInForm.h"
#include "platform/shell/Files.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/NumberText.h"
#include "record/SpoolFolder.h"
#include "record/TakeFiles.h"
#include "record/WaveFileError.h"
#include "record/WaveRecord.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct RecordingWords {
    Q_DECLARE_TR_FUNCTIONS(Recording)
};

const QString kSizeTimer = QStringLiteral("时钟2");
const QString kSecondsTimer = QStringLiteral("时钟3");
const QString kSizeLabel = QStringLiteral("标签录音状态1");
const QString kSecondsLabel = QStringLiteral("标签录音状态");

constexpr const char* kStartCaption = QT_TRANSLATE_NOOP("Recording", "开始录音");
constexpr const char* kStopCaption = QT_TRANSLATE_NOOP("Recording", "停止录音");
constexpr const char* kRecordingStatus = QT_TRANSLATE_NOOP("Recording", "正在录音中.....");
constexpr const char* kFinishedStatus = QT_TRANSLATE_NOOP("Recording", "完成录音.....");
constexpr const char* kSavingStatus = QT_TRANSLATE_NOOP("Recording", "正在保存.....");
constexpr const char* kSaveFailedStatus = QT_TRANSLATE_NOOP("Recording", "保存失败.....");
constexpr const char* kStartFailedStatus = QT_TRANSLATE_NOOP("Recording", "无法录音.....");

constexpr int kCounterPeriodMs = 1000;
// What 时钟2 adds each second: the take's bit rate in kbit/s (1411).
constexpr int kTakeKilobitsPerSecond =
    audio::kTakeFormat.channels * audio::kTakeFormat.sampleRate * audio::kTakeFormat.bitsPerSample / 1000;

// The counters run for the life of the process; past the int range they
// wrap as 32-bit counters do instead of overflowing.
int addWrapping(int counter, int step)
{
    return static_cast<int>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(step));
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
    record::TakeFailure stopError; // StopRecording's cause, none when it succeeded
    std::uint64_t droppedFrames = 0;
    audio::PortError health = audio::PortError::ok;

    [[nodiscard]] bool any() const { return stopError.failed() || droppedFrames > 0 || health != audio::PortError::ok; }
};

struct SaveOutcome {
    bool saved = false;
    int number = 0;
    QString path;
    record::TakeFailure cause; // why the save failed
};

// Writes the take the recorder holds to `path`, never over an existing file.
SaveOutcome writeTake(record::WaveRecord& recorder, const std::filesystem::path& path)
{
    SaveOutcome outcome{false, 0, fromPath(path), {}};
    const BusyCursor busy;
    using record::TakeFailure;
    using record::TakeFailureKind;
    try {
        outcome.saved = recorder.SaveRecording(path, false);
        if (!outcome.saved)
            outcome.cause = recorder.Failure();
    } catch (const record::WaveFileError& error) {
        outcome.cause = TakeFailure::ofFile(TakeFailureKind::fileError, error.code(), error.path());
    } catch (const std::filesystem::filesystem_error& error) {
        outcome.cause = TakeFailure::ofFile(TakeFailureKind::fileError, error.code().value(), error.path1());
    } catch (const std::system_error& error) {
        outcome.cause = TakeFailure::ofFile(TakeFailureKind::fileError, error.code().value(), path);
    } catch (const std::bad_alloc&) {
        outcome.cause = TakeFailure::of(TakeFailureKind::memory);
    }
    return outcome;
}

// What came of one attempt, for the claim of a name.
record::Claim claimOf(const SaveOutcome& outcome)
{
    if (outcome.saved)
        return record::Claim::claimed;
    return outcome.cause.kind == record::TakeFailureKind::nameTaken ? record::Claim::taken : record::Claim::failed;
}

// Saves the take under the first number after the take counter whose file
// does not exist yet, so no recording is ever written over. The name is
// claimed without replacing: when another instance took it a moment
// earlier, the next free number is tried.
SaveOutcome saveTake(RecorderWindow& window)
{
    // The folder may have gone while recording.
    (void)shell::createDirectories(recordingsFolder());
    const std::filesystem::path folder = toPath(recordingsFolder());
    SaveOutcome outcome{false, 0, recordingsFolder(), record::TakeFailure::of(record::TakeFailureKind::noFreeNumber)};
    const std::optional<int> number =
        record::ClaimNextNumber(folder, window.state().takeCounter, [&](const std::filesystem::path& path) {
            outcome = writeTake(window.recorder(), path);
            return claimOf(outcome);
        });
    if (number)
        outcome.number = *number;
    return outcome;
}

// When the numbered file cannot be written, the take goes to the home
// folder under a name of its own, so that it outlives the program.
SaveOutcome rescueTake(RecorderWindow& window)
{
    SaveOutcome outcome{false, 0, {}, record::TakeFailure::of(record::TakeFailureKind::fileError)};
    outcome.cause.code = ENOENT; // no folder to try
    (void)record::RescueTake([&](const std::filesystem::path& path) {
        outcome = writeTake(window.recorder(), path);
        return claimOf(outcome);
    });
    return outcome;
}

void showProblem(const QString& text)
{
    shell::showMessageBox(text, control::messageTitle(), shell::MessageIcon::warning);
}

// `spool` is where the audio stays when even the rescue failed ("" for a
// take in memory).
QString saveFailureText(const SaveOutcome& outcome, const SaveOutcome& rescue, const QString& spool)
{
    QString text =
        RecordingWords::tr("录音没有保存。\n文件：%1\n原因：%2").arg(outcome.path, failureText(outcome.cause));
    if (rescue.saved)
        return text + RecordingWords::tr("\n录音已另存为：%1").arg(rescue.path);
    text += RecordingWords::tr("\n另存为 %1 也没有成功：%2").arg(rescue.path, failureText(rescue.cause));
    if (!spool.isEmpty())
        text += RecordingWords::tr("\n录下的声音保留在 %1，下次启动本程序时会恢复为录音文件。").arg(spool);
    return text;
}

// The spool of the take the recorder holds, "" for a take in memory.
QString spoolPath(record::WaveRecord& recorder)
{
    const auto spool = recorder.Spool();
    return spool ? fromPath(spool->Path()) : QString();
}

// The numbered file did not take the take: it goes to the home folder, and
// when neither took it, its spool stays on disk for the next start's
// recovery. Answers the message that says where it went.
QString rescueUnsavedTake(RecorderWindow& window, const SaveOutcome& outcome)
{
    const SaveOutcome rescue = rescueTake(window);
    QString spool;
    if (!rescue.saved) {
        window.recorder().KeepSpool();
        spool = spoolPath(window.recorder());
    }
    return saveFailureText(outcome, rescue, spool);
}

// A write error on the spool during the take: the capture goes on and the
// engine keeps the rest in memory; the user hears of it at once.
void reportSpoolTrouble(RecorderWindow& window)
{
    const auto spool = window.recorder().Spool();
    if (!spool || !spool->HasWriteError() || window.state().spoolTroubleShown)
        return;
    window.state().spoolTroubleShown = true;
    showProblem(RecordingWords::tr("录音无法写入磁盘：%1\n文件：%2\n录音继续进行，之后录下的声音暂存在内存中，"
                                   "停止录音时一并保存。")
                    .arg(systemErrorText(spool->WriteErrorCode()), spoolPath(window.recorder())));
}

QString troubleText(const SaveOutcome& outcome, const CaptureTrouble& trouble)
{
    QStringList lines{RecordingWords::tr("录音已保存为 %1，但录下的声音不完整：").arg(outcome.path)};
    if (trouble.health != audio::PortError::ok)
        lines << RecordingWords::tr("输入设备在录音中停止送出声音（%1）。").arg(portErrorText(trouble.health));
    if (trouble.droppedFrames > 0)
        lines << RecordingWords::tr("有 %1 帧声音没能录下。").arg(trouble.droppedFrames);
    if (trouble.stopError.failed())
        lines << RecordingWords::tr("停止录音时出错：%1").arg(failureText(trouble.stopError));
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

// A recording that could not start leaves the window idle, and nothing is
// written: no file, no step of the take counter.
void abandonStart(RecorderWindow& window, const QString& cause)
{
    ui::Form& form = window.form();
    form.setCaption(control::kButton1, RecordingWords::tr(kStartCaption));
    form.setPeriod(kSizeTimer, 0);
    form.setPeriod(kSecondsTimer, 0);
    enableAfterStop(form);
    form.setCaption(control::kStatusLabel, RecordingWords::tr(kStartFailedStatus));
    window.state().buttonTakeEnds();
    window.monitoring().restartSoon(RestartReason::takeEnded); // the display must not stay flat
    showProblem(RecordingWords::tr("无法开始录音。\n原因：%1").arg(cause));
}

// Starts the take spooled in the first spool place that takes a spool
// file. When none does, the take runs in memory (it is saved all the same
// at the stop, but a killed window would lose it) and the user is told so.
// Only this take spools: the spool path is cleared at once, so the
// monitoring capture and the panel keep memory.
bool startSpooledTake(record::WaveRecord& recorder, std::optional<record::TakeFailure>& inMemory)
{
    record::TakeFailure spoolFailure = record::TakeFailure::of(record::TakeFailureKind::spoolNotCreated);
    for (const std::filesystem::path& place : record::SpoolPlaces(toPath(recordingsFolder()))) {
        if (!record::PrepareSpoolPlace(place)) {
            spoolFailure = record::TakeFailure::ofFile(record::TakeFailureKind::spoolNotCreated, EACCES, place);
            continue;
        }
        recorder.SetSpool(record::NewSpoolPath(place));
        const bool started = recorder.StartRecording();
        recorder.SetSpool({});
        if (started)
            return true;
        if (recorder.Failure().kind != record::TakeFailureKind::spoolNotCreated)
            return false;
        spoolFailure = recorder.Failure();
    }
    if (!recorder.StartRecording())
        return false;
    inMemory = spoolFailure;
    return true;
}

void reportTakeInMemory(const record::TakeFailure& spoolFailure)
{
    showProblem(RecordingWords::tr("录音无法写入磁盘上的暂存文件（%1）。\n本次录音只保存在内存中，停止录音时照常保存；"
                                   "但如果程序意外退出，这段录音会丢失。")
                    .arg(failureText(spoolFailure)));
}

void startRecording(RecorderWindow& window)
{
    ui::Form& form = window.form();
    window.state().buttonTakeBegins(); // keeps the monitoring restart and the panel away
    form.setCaption(control::kButton1, RecordingWords::tr(kStopCaption));
    (void)shell::createDirectories(recordingsFolder()); // a failure shows at the save
    window.state().takeCounter = readTakeCounter();
    record::WaveRecord& recorder = window.recorder();
    (void)recorder.SetRecordFormat(audio::kTakeFormat.channels, audio::kTakeFormat.sampleRate,
                                   audio::kTakeFormat.bitsPerSample);
    window.state().spoolTroubleShown = false;
    std::optional<record::TakeFailure> inMemory;
    if (!startSpooledTake(recorder, inMemory)) {
        abandonStart(window, failureText(recorder.Failure()));
        return;
    }
    window.monitoring().captureStarted();
    form.setPeriod(kSizeTimer, kCounterPeriodMs);
    form.setPeriod(kSecondsTimer, kCounterPeriodMs);
    form.setCaption(control::kStatusLabel, RecordingWords::tr(kRecordingStatus));
    refreshWaveform(window);
    form.setDisabled(control::kButton3, false);
    form.setDisabled(control::kButton4, true);
    form.setDisabled(control::kButton6, true);
    form.setDisabled(control::kButton5, true);
    if (inMemory) // told once the take runs: it goes on while the user reads
        reportTakeInMemory(*inMemory);
}

// 按钮3 clicked (hidden; 按钮1 runs it): stop and save. The take counter
// and Record.ini move on only once the file is written.
void onButton3Clicked(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setCaption(control::kStatusLabel, RecordingWords::tr(kFinishedStatus));
    form.setPeriod(kSizeTimer, 0);
    form.setPeriod(kSecondsTimer, 0);
    record::WaveRecord& recorder = window.recorder();
    CaptureTrouble trouble;
    if (!recorder.StopRecording())
        trouble.stopError = recorder.Failure();
    trouble.droppedFrames = recorder.DroppedFrames();
    trouble.health = recorder.Health();
    window.monitoring().stopPicture();

    const SaveOutcome outcome = saveTake(window);
    if (outcome.saved) {
        window.state().takeCounter = outcome.number;
        // A counter that cannot be stored costs nothing: the next save
        // skips the numbers already on disk.
        (void)writeTakeCounter(outcome.number);
    }
    QString problem;
    if (!outcome.saved)
        problem = rescueUnsavedTake(window, outcome);
    else if (trouble.any())
        problem = troubleText(outcome, trouble);

    form.setCaption(control::kStatusLabel, RecordingWords::tr(kSavingStatus));
    enableAfterStop(form);
    form.setCaption(control::kStatusLabel,
                    outcome.saved ? control::readyStatus() : RecordingWords::tr(kSaveFailedStatus));
    // The take is in its file, its rescue or its kept spool before any box
    // opens: whatever closes the window while the user reads, it is not
    // saved a second time, and monitoring does not wait for the box.
    window.state().buttonTakeEnds();
    // A take whose input went does not leave the display flat.
    if (trouble.health != audio::PortError::ok)
        window.monitoring().restartSoon(RestartReason::takeEnded);
    if (!problem.isEmpty())
        showProblem(problem);
}

// 按钮1 clicked: starts a take, or stops the one that runs (its caption
// shows which).
void onButton1Clicked(RecorderWindow& window)
{
    if (!window.state().buttonTakeInProgress()) {
        startRecording(window);
        return;
    }
    window.form().setCaption(control::kButton1, RecordingWords::tr(kStartCaption));
    onButton3Clicked(window);
}

// A take that ends with the window and never got a frame is not saved: it
// would be an empty numbered file. Its empty spool goes at the next start.
void dropEmptyTake(RecorderWindow& window)
{
    ui::Form& form = window.form();
    form.setCaption(control::kButton1, RecordingWords::tr(kStartCaption));
    form.setPeriod(kSizeTimer, 0);
    form.setPeriod(kSecondsTimer, 0);
    window.monitoring().stopPicture();
    enableAfterStop(form);
    form.setCaption(control::kStatusLabel, control::readyStatus());
    window.state().buttonTakeEnds();
}

// 时钟2 tick
void onSizeTimerTick(RecorderWindow& window)
{
    int& counter = window.state().sizeCounter;
    counter = addWrapping(counter, kTakeKilobitsPerSecond);
    window.form().setCaption(kSizeLabel, shell::integerToText(counter) + QStringLiteral("kb"));
    reportSpoolTrouble(window);
}

// 时钟3 tick
void onSecondsTimerTick(RecorderWindow& window)
{
    int& counter = window.state().secondsCounter;
    counter = addWrapping(counter, 1);
    window.form().setCaption(kSecondsLabel, shell::integerToText(counter) + RecordingWords::tr("秒"));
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
