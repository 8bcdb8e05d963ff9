#pragma once

#include "CWave.h"
#include "CWaveInDevice.h"
#include "CWaveRecorder.h"
#include "TakeBuffer.h"
#include "TakeFailure.h"
#include "TakeSpool.h"

#include "platform/audio/WaveInPort.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace sg::record {

// Where the recorder stands between commands. The one answer to "does it
// capture": IsRecording and the window's state are read from it.
enum class RecordState {
    Idle,        // no device open: fresh, or after a save (the take stays)
    Capturing,   // buffers circulate and the take grows
    Paused,      // the device is paused with a buffer queued; Resume goes on
    Stopped,     // the capture ended; the device is open and the take stays
    StartFailed, // the last start found no usable input: nothing is open
    InputLost,   // the input stopped delivering during the capture; the take stays
};

// What moves the recorder: its commands (IsRecording only asks), a start
// whose format the device refused, a start that failed later, and the input
// that went away while it captured.
enum class RecordCommand { setFormat, start, pause, resume, stop, save, formatRefused, startFailed, inputLost };

// The recorder's table: the state after `command` succeeded (or, for the
// last two, happened) in `state`.
[[nodiscard]] RecordState NextState(RecordState state, RecordCommand command);
[[nodiscard]] const char* StateName(RecordState state);

// The recorder component: seven commands over the capture engine and the
// take wave, on the default input device. Every command runs on the
// caller's (user-interface) thread and answers true for success.
class WaveRecord {
public:
    static constexpr std::uint32_t kBufferBytes = kTakeBufferBytes; // the spool takes them over whole

    // `system` is the audio system to capture from (real or simulated); it
    // must outlive the component.
    explicit WaveRecord(audio::WaveInSystem& system);
    virtual ~WaveRecord();
    WaveRecord(const WaveRecord&) = delete;
    WaveRecord& operator=(const WaveRecord&) = delete;

    // Spooling (opt-in per take): the next StartRecording writes its take to
    // `spoolPath` while capturing (see TakeSpool: durable within a second,
    // memory stays flat) instead of keeping it in memory. The path must not
    // exist; `frameLimit` > 0 keeps only that many frames. An empty path
    // turns spooling off. SaveRecording then renames the spool to its target
    // (no copy on one filesystem; never over an existing file unless
    // `overwrite`, even when another process takes the name meanwhile); a
    // later save of the same take copies it. After a disk-write error the
    // save writes the whole take and removes the partial spool. A take
    // dropped by StartRecording before it was saved has its spool removed;
    // a take never saved keeps its spool on disk for RecoverSpoolFolder.
    void SetSpool(std::filesystem::path spoolPath, std::uint64_t frameLimit = 0);
    // The current take's spool (none for a take in memory).
    [[nodiscard]] std::shared_ptr<TakeSpool> Spool() const { return spool_; }
    // The current take's spool stays on disk when the take is dropped (its
    // save failed everywhere: the file is what recovery will find).
    void KeepSpool() { spoolKept_ = true; }
    // Where the recorder stands now: a capture whose input went away reads
    // InputLost from the moment the device gave its buffers back.
    [[nodiscard]] RecordState State() const;

    // Accepts 1-2 channels, 8000/11025/22050/44100 Hz and 8/16 bits, for the
    // next StartRecording; anything else is refused and nothing is stored.
    bool SetRecordFormat(int channels, int samplesPerSec, int bitsPerSample);
    // Opens the device and captures into a new, empty take (an earlier
    // capture is ended and its take dropped). A format the device refuses is
    // found before anything changes: a capture in progress goes on, and
    // otherwise nothing is left open (StartFailed). Every other failure (no
    // device, an open refused, ...) leaves nothing open (StartFailed).
    bool StartRecording();
    // True while the state is Capturing or Paused.
    [[nodiscard]] bool IsRecording() const;
    bool PauseRecording();
    bool ResumeRecording();
    // Ends the capture (all buffers come back into the take); the device
    // stays open and the take stays until saved or dropped. False also when
    // memory ran out during the take and some of it could not be kept.
    bool StopRecording();
    // Ends any capture, closes the device and writes the take as a WAV file
    // at `path`. False when the file exists and `overwrite` is false
    // (nothing else happens then), when the device would not close, or when
    // memory for joining the take ran out; true when the file exists
    // afterwards. A file that cannot be written throws WaveFileError (cause
    // and path); an existing file is never left half-written, and the take
    // stays in the recorder in every case.
    bool SaveRecording(const std::filesystem::path& path, bool overwrite);

    // --- for reporting (the window and the terminal commands) ---
    // Why the last command failed (none after a success), as data: the
    // window and the terminal word it each in their own table.
    [[nodiscard]] const TakeFailure& Failure() const { return failure_; }
    // Frames of the current take that were not kept (no buffer ready, memory).
    [[nodiscard]] std::uint64_t DroppedFrames() const { return recorder_.DroppedFrames(); }
    // ok, or why the open device stopped delivering.
    [[nodiscard]] audio::PortError Health() const { return recorder_.Health(); }
    [[nodiscard]] std::uint64_t TakeFrames() const { return recorder_.TotalFrames(); }
    [[nodiscard]] WaveFormatEx TakeFormat() const { return recorder_.GetFormat(); }
    [[nodiscard]] int Channels() const { return channels_; }
    [[nodiscard]] int SamplesPerSec() const { return samplesPerSec_; }
    [[nodiscard]] int BitsPerSample() const { return bitsPerSample_; }

    // The engine and the take wave, for tests and diagnostics.
    [[nodiscard]] CWaveRecorder& Recorder() { return recorder_; }
    [[nodiscard]] const CWave& TakeWave() const { return takeWave_; }

private:
    bool Report(bool ok);
    bool Fail(const TakeFailure& failure);
    bool Saved(const std::filesystem::path& path);
    bool NameTaken(const std::filesystem::path& path);
    bool Apply(RecordCommand command, bool ok);
    bool FailStart();
    bool RefuseFormat();
    bool StartSpool();
    bool SaveSpooled(const std::filesystem::path& path, bool overwrite);
    void DropPartialSpool();

    audio::WaveInSystem& system_;
    CWave takeWave_;
    CWaveRecorder recorder_;
    CWaveInDevice device_;
    int channels_ = 1;
    int samplesPerSec_ = 8000;
    int bitsPerSample_ = 16;
    TakeFailure failure_;
    RecordState state_ = RecordState::Idle;
    std::filesystem::path spoolPath_;
    std::uint64_t spoolFrameLimit_ = 0;
    std::shared_ptr<TakeSpool> spool_;
    bool spoolSaved_ = false; // the spool file was moved to a saved name
    bool spoolKept_ = false;  // the spool file outlives the take (KeepSpool)
};

// True when `path` names a file that can be opened for reading.
[[nodiscard]] bool FileExists(const std::filesystem::path& path);

} // namespace sg::record
