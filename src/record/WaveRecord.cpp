#include "WaveRecord.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include <unistd.h>

namespace sg::record {

bool FileExists(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

RecordState NextState(RecordState state, RecordCommand command)
{
    using enum RecordState;
    const bool capturing = state == Capturing || state == Paused;
    switch (command) {
    case RecordCommand::setFormat: return state; // takes effect at the next start
    case RecordCommand::start: return Capturing;
    case RecordCommand::pause: return state == Capturing ? Paused : state;
    case RecordCommand::resume: return state == Paused ? Capturing : state;
    case RecordCommand::stop: return state == Idle || state == StartFailed ? state : Stopped;
    case RecordCommand::save: return Idle;                                     // the device is closed, the take stays
    case RecordCommand::formatRefused: return capturing ? state : StartFailed; // what runs goes on
    case RecordCommand::startFailed: return StartFailed;
    case RecordCommand::inputLost: return capturing ? InputLost : state;
    }
    return state;
}

const char* StateName(RecordState state)
{
    switch (state) {
    case RecordState::Idle: return "Idle";
    case RecordState::Capturing: return "Capturing";
    case RecordState::Paused: return "Paused";
    case RecordState::Stopped: return "Stopped";
    case RecordState::StartFailed: return "StartFailed";
    case RecordState::InputLost: return "InputLost";
    }
    return "?";
}

WaveRecord::WaveRecord(audio::WaveInSystem& system) : system_(system), recorder_(system)
{
}

WaveRecord::~WaveRecord()
{
    (void)recorder_.CloseDevice(); // every buffer back before the spool goes
    if (spool_)
        (void)spool_->Finish(); // an unsaved spool stays on disk, whole, for recovery
}

bool WaveRecord::Report(bool ok)
{
    failure_ = ok ? TakeFailure() : recorder_.LastFailure();
    return ok;
}

bool WaveRecord::Fail(const TakeFailure& failure)
{
    failure_ = failure;
    return false;
}

bool WaveRecord::Saved(const std::filesystem::path& path)
{
    if (!FileExists(path))
        return Fail(TakeFailure::ofFile(TakeFailureKind::savedFileUnreadable, 0, path));
    failure_ = {};
    return true;
}

bool WaveRecord::NameTaken(const std::filesystem::path& path)
{
    return Fail(TakeFailure::ofFile(TakeFailureKind::nameTaken, EEXIST, path));
}

bool WaveRecord::Apply(RecordCommand command, bool ok)
{
    if (ok)
        state_ = NextState(State(), command);
    return ok;
}

RecordState WaveRecord::State() const
{
    // A buffer still out with the device is what a running capture has; the
    // port gives every buffer back when its input goes.
    if ((state_ == RecordState::Capturing || state_ == RecordState::Paused) && !recorder_.IsCapturing())
        return NextState(state_, RecordCommand::inputLost);
    return state_;
}

// Nothing stays open after a start that failed: an earlier capture ended
// with it (its frames stay in the take until the next start).
bool WaveRecord::FailStart()
{
    const TakeFailure failure = failure_;
    (void)recorder_.CloseDevice();
    failure_ = failure;
    state_ = NextState(state_, RecordCommand::startFailed);
    return false;
}

// A format the device refuses is known before the earlier capture ends: a
// capture in progress goes on (the window's monitoring survives a take that
// could not start); with none, nothing stays open, as after any failed start.
bool WaveRecord::RefuseFormat()
{
    if (NextState(State(), RecordCommand::formatRefused) != RecordState::StartFailed)
        return false; // the capture goes on, its take and the device untouched
    return FailStart();
}

void WaveRecord::SetSpool(std::filesystem::path spoolPath, std::uint64_t frameLimit)
{
    spoolPath_ = std::move(spoolPath);
    spoolFrameLimit_ = frameLimit;
}

bool WaveRecord::SetRecordFormat(int channels, int samplesPerSec, int bitsPerSample)
{
    const bool ok = audio::isPortFormat({channels, samplesPerSec, bitsPerSample});
    if (!ok)
        return Fail(TakeFailure::of(TakeFailureKind::unsupportedFormat));
    channels_ = channels;
    samplesPerSec_ = samplesPerSec;
    bitsPerSample_ = bitsPerSample;
    failure_ = {};
    return true;
}

bool WaveRecord::StartRecording()
{
    const audio::PcmFormat format{channels_, samplesPerSec_, bitsPerSample_};
    if (const audio::PortError e = device_.QueryFormat(system_, format); e != audio::PortError::ok) {
        (void)Fail(TakeFailure::ofPort(PortStep::checkFormat, e));
        // Only a refused format leaves what runs: no device, or no server,
        // is the end of an earlier capture too.
        return e == audio::PortError::formatRefused ? RefuseFormat() : FailStart();
    }
    takeWave_.SetFormat(static_cast<std::uint16_t>(channels_), static_cast<std::uint32_t>(samplesPerSec_),
                        static_cast<std::uint16_t>(bitsPerSample_));
    const WaveFormatEx f = takeWave_.GetFormat();
    recorder_.SetFormat(f.nChannels, f.nSamplesPerSec, f.wBitsPerSample);
    recorder_.SetDevice(device_);
    if (!recorder_.OpenDevice()) {
        (void)Report(false);
        return FailStart();
    }
    if (!StartSpool())
        return FailStart();
    if (!Report(recorder_.BeginCapture(kBufferBytes)))
        return FailStart();
    return Apply(RecordCommand::start, true);
}

// The earlier take is dropped here (its spool too, unless it was saved); the
// new take goes to a new spool when one is asked for.
bool WaveRecord::StartSpool()
{
    if (spool_) {
        (void)recorder_.ResetDevice(); // no buffer reaches the old spool any more
        recorder_.SetSpool(nullptr);
        (void)spool_->Finish();
        if (!spoolSaved_ && !spoolKept_) {
            std::error_code ignored;
            std::filesystem::remove(spool_->Path(), ignored);
        }
        spool_.reset();
    }
    spoolSaved_ = false;
    spoolKept_ = false;
    if (spoolPath_.empty())
        return true;
    try {
        spool_ = std::make_shared<TakeSpool>(spoolPath_, takeWave_.GetFormat(), spoolFrameLimit_);
    } catch (const WaveFileError& e) {
        return Fail(TakeFailure::ofFile(TakeFailureKind::spoolNotCreated, e.code(), e.path()));
    }
    recorder_.SetSpool(spool_);
    return true;
}

bool WaveRecord::IsRecording() const
{
    const RecordState state = State();
    return state == RecordState::Capturing || state == RecordState::Paused;
}

bool WaveRecord::PauseRecording()
{
    return Apply(RecordCommand::pause, Report(recorder_.StopDevice()));
}

bool WaveRecord::ResumeRecording()
{
    return Apply(RecordCommand::resume, Report(recorder_.StartDevice()));
}

bool WaveRecord::StopRecording()
{
    if (!Apply(RecordCommand::stop, Report(recorder_.ResetDevice())))
        return false;
    if (recorder_.HadMemoryFault()) {
        TakeFailure failure = TakeFailure::of(TakeFailureKind::memory);
        failure.frames = recorder_.DroppedFrames();
        return Fail(failure);
    }
    return true;
}

bool WaveRecord::SaveRecording(const std::filesystem::path& path, bool overwrite)
{
    if (FileExists(path) && !overwrite)
        return NameTaken(path);
    if (!recorder_.CloseDevice())
        return Report(false);
    state_ = NextState(state_, RecordCommand::save);
    if (spool_)
        return SaveSpooled(path, overwrite);
    try {
        takeWave_ = recorder_.CollectTake();
    } catch (const std::bad_alloc&) {
        return Fail(TakeFailure::of(TakeFailureKind::memory));
    }
    // WaveFileError goes to the caller.
    if (!takeWave_.Save(path, overwrite ? Commit::replace : Commit::claim))
        return NameTaken(path); // another process took the name meanwhile
    return Saved(path);
}

bool WaveRecord::SaveSpooled(const std::filesystem::path& path, bool overwrite)
{
    const bool whole = spool_->Finish();
    if (whole && !spoolSaved_) {
        int code = 0;
        switch (spool_->MoveTo(path, overwrite, code)) {
        case TakeSpool::Move::moved: spoolSaved_ = true; break;
        case TakeSpool::Move::taken: return NameTaken(path);
        case TakeSpool::Move::failed: throw WaveFileError::fromErrno(code, path);
        }
    } else {
        // After a write error the spool holds only its durable part: the
        // whole take is written again, from the file and the kept memory.
        if (!spool_->SaveTo(path, overwrite)) // WaveFileError goes to the caller
            return NameTaken(path);
        if (!whole)
            DropPartialSpool();
    }
    return Saved(path);
}

// The whole take is saved: the part of it on disk is no take of its own
// for the next start's recovery. The spool stays open, so a later save of
// the same take still reads it.
void WaveRecord::DropPartialSpool()
{
    std::error_code ignored;
    std::filesystem::remove(spool_->Path(), ignored);
    spoolKept_ = false;
}

} // namespace sg::record
