/*
 * Drives one take of the record command. The constructor fixes the target, format and whether an
 * existing file is replaced; start opens the recorder on a spool; poll, the listen loop's step,
 * moves the spool to its final name once frames are durable; finish stops the recorder and decides
 * what becomes of the frames. Messages and the exit code are gathered in members and printed only
 * by report, so report comes last.
 */
#include "TerminalTake.h"

#include "Commands.h"
#include "ExitCodes.h"
#include "FailureText.h"
#include "TakeOutput.h"

#include <cstdio>
#include <system_error>

namespace sg::cli {

namespace fs = std::filesystem;

namespace {

// A stop signal ends the wait at once; a lost input, a write error and the
// spool's first durable frames are seen within this period. Each wake-up of
// an otherwise idle recorder costs CPU: four a second suffice.
constexpr std::chrono::milliseconds kRecordPollPeriod{250};

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string formatText(const audio::PcmFormat& f)
{
    return std::to_string(f.channels) + " ch, " + std::to_string(f.sampleRate) + " Hz, " +
           std::to_string(f.bitsPerSample) + " bit";
}

// A symlink counts as taken even when its target is missing.
bool pathTaken(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec) || fs::is_symlink(path, ec);
}

// A start that failed on the file is the output's fault (73), any other the
// input's (69).
int exitCodeOf(const record::TakeFailure& failure)
{
    using record::TakeFailureKind;
    switch (failure.kind) {
    case TakeFailureKind::spoolNotCreated:
    case TakeFailureKind::fileError:
    case TakeFailureKind::nameTaken:
    case TakeFailureKind::noFreeNumber: return kExitCannotCreate;
    default: return kExitUnavailable;
    }
}

} // namespace

// replacing_ is decided once, here: an existing target means the take goes to a hidden spool
// first, so the old file stays until the new take is placed.
TerminalTake::TerminalTake(const CommandLine& line, const ChosenInput& input)
    : line_(line), chosen_(input), path_(line.file), format_(line.format.value_or(audio::kTakeFormat)),
      replacing_(pathTaken(path_)), recorder_(*input.system)
{
}

std::optional<std::uint64_t> TerminalTake::wantedFrames() const
{
    // Without --seconds there is no frame target, and the take runs until stopped or lost.
    if (!line_.seconds)
        return std::nullopt;
    return framesOf(*line_.seconds, format_.sampleRate);
}

// Always returns false so callers can return it directly; a later call overwrites an earlier code
// and message.
bool TerminalTake::failed(int exitCode, std::string message)
{
    exitCode_ = exitCode;
    error_ = std::move(message);
    return false;
}

bool TerminalTake::start()
{
    (void)recorder_.SetRecordFormat(format_.channels, format_.sampleRate, format_.bitsPerSample); // checked when parsed
    // A new target is written directly; an existing one only through the spool beside it.
    recorder_.SetSpool(replacing_ ? spoolBeside(path_) : path_, wantedFrames().value_or(0));
    if (recorder_.StartRecording()) {
        spool_ = recorder_.Spool();
        return true;
    }
    // A spool created before the start failed is removed.
    if (const auto spool = recorder_.Spool()) {
        std::error_code ec;
        fs::remove(spool->Path(), ec); // an error before the first frame leaves no file
    }
    record::TakeFailure failure = recorder_.Failure();
    if (failure.kind == record::TakeFailureKind::spoolNotCreated)
        failure.path = path_; // the hidden spool beside it is no name the user gave
    // Example: a spool that could not be created exits 73 with the file's message; any other
    // failure exits 69 and names the input.
    const int code = exitCodeOf(failure);
    return failed(code, code == kExitCannotCreate
                            ? failureText(failure)
                            : "cannot record from " + chosen_.description + ": " + failureText(failure));
}

void TerminalTake::announce() const
{
    std::fprintf(stderr, "Recording to %s (%s) from %s; %s\n", path_.c_str(), formatText(format_).c_str(),
                 chosen_.description.c_str(),
                 line_.seconds ? ("for " + secondsText(*line_.seconds) + " or until Ctrl+C").c_str()
                               : "press Ctrl+C to stop");
}

std::optional<std::chrono::milliseconds> TerminalTake::poll()
{
    // Placing waits for durable frames, so the target name appears only once it holds sound; a
    // failed place ends the loop, and finish reports placeError_.
    if (!placed_ && spool_->HasDurableFrames()) {
        if (!placeSpool(*spool_, path_, line_.force, movedAside_, placeError_))
            return std::nullopt;
        placed_ = true;
    }
    // Reported once; the loop keeps going.
    if (spool_->HasWriteError() && !writeErrorTold_) {
        printError("cannot write " + spool_->Path().string() + ": " + systemErrorText(spool_->WriteErrorCode()) +
                   "; recording goes on in memory");
        writeErrorTold_ = true;
    }
    return kRecordPollPeriod;
}

ListenInput TerminalTake::input()
{
    // The lambdas hold `this`, so the take must outlive listenFor's use of them.
    return {[this] { return recorder_.TakeFrames(); }, [this] { return recorder_.Health(); }};
}

// Nothing was taken in: no file is left, and the FILE it was to replace
// stays as it was.
void TerminalTake::finishEmpty(const ListenResult& how)
{
    std::error_code ec;
    // Nothing was placed, so the spool is either the new target itself or the hidden file beside
    // an old one; removing it leaves the old file untouched.
    fs::remove(spool_->Path(), ec);
    std::string why;
    switch (how.end) {
    case ListenEnd::stopped: why = "stopped before the input delivered any sound"; break;
    case ListenEnd::lost: why = std::string(portErrorText(how.health)) + " before any sound came"; break;
    default: why = "the input delivered no sound"; break;
    }
    (void)failed(kExitUnavailable,
                 why + "; " + (replacing_ ? path_.string() + " is left as it was" : "no file was kept"));
}

void TerminalTake::finish(const ListenResult& how)
{
    // Frames the input offered after the stop request are no part of the take.
    const std::uint64_t dropped = recorder_.DroppedFrames();
    const bool complete = recorder_.StopRecording();
    const std::string stopProblem = complete ? std::string() : failureText(recorder_.Failure());
    // Finish runs even for an empty take; its result decides below whether the spool holds the
    // whole take.
    const bool written = spool_->Finish();
    if (recorder_.TakeFrames() == 0 && !placed_) {
        finishEmpty(how);
        return;
    }
    // A place that already failed in poll is not retried; with no error yet this is the first try,
    // as for a take that ended before poll saw durable frames.
    if (!placed_ && placeError_.empty())
        placed_ = placeSpool(*spool_, path_, line_.force, movedAside_, placeError_);
    if (!placed_) {
        (void)failed(kExitCannotCreate, "cannot save " + path_.string() + ": " + placeError_ + "; the take stays in " +
                                            spool_->Path().string());
        return;
    }

    // Example: 96000 frames at 48000 Hz is 2.00 s.
    const double seconds = static_cast<double>(recorder_.TakeFrames()) / format_.sampleRate;
    // When the spool could not be finished, the whole take is saved again elsewhere, and the exit
    // code is 73 even when that worked.
    if (!written) {
        std::string error;
        const fs::path fallback = saveToFallback(*spool_, error);
        const std::string partial = spool_->Path().string() + " holds the part written before the error";
        (void)failed(kExitCannotCreate, fallback.empty() ? error + "; " + partial
                                                         : "the whole take (" + secondsText(seconds) +
                                                               ") was saved to " + fallback.string() + "; " + partial);
        return;
    }

    std::error_code ec;
    const fs::path saved = spool_->Path();
    // The absolute path is shown when it can be made; otherwise the path as stored.
    const fs::path shown = fs::absolute(saved, ec);
    char line[64];
    std::snprintf(line, sizeof line, " (%.2f s, ", seconds);
    saved_ = "Saved " + (ec ? saved : shown).string() + line + formatText(format_) + ")";
    if (dropped > 0) {
        // Example: 480 dropped frames at 48000 Hz print as 0.010 s.
        std::snprintf(line, sizeof line, "%.3f s", static_cast<double>(dropped) / format_.sampleRate);
        warnings_ += "songguo-mic: warning: " + std::string(line) + " of sound could not be kept (input overflow)\n";
    }
    // A lost input is reported as the error below, so the stop problem is only added as a warning
    // for other endings.
    if (!stopProblem.empty() && how.end != ListenEnd::lost)
        warnings_ += "songguo-mic: warning: " + stopProblem + "\n";
    // These failures keep saved_, so report prints the saved line and then the error; lost and
    // starved exit 69, a take moved aside 73.
    if (how.end == ListenEnd::lost)
        (void)failed(kExitUnavailable, std::string(portErrorText(how.health)) + " after " + secondsText(seconds) +
                                           "; what was captured is saved");
    else if (how.end == ListenEnd::starved)
        (void)failed(kExitUnavailable,
                     "the input delivered only " + secondsText(seconds) + " of sound; what was captured is saved");
    else if (movedAside_)
        (void)failed(kExitCannotCreate,
                     path_.string() + " appeared while recording; the take was saved as " + saved.string());
}

int TerminalTake::report() const
{
    // The saved line goes to stdout, then warnings and the error to stderr.
    if (!saved_.empty())
        std::printf("%s\n", saved_.c_str());
    std::fputs(warnings_.c_str(), stderr);
    if (!error_.empty())
        printError(error_);
    return exitCode_;
}

} // namespace sg::cli
