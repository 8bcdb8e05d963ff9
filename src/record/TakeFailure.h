#pragma once

#include "platform/audio/WaveInPort.h"

#include <cstdint>
#include <filesystem>

namespace sg::record {

// The step of the input device that failed.
enum class PortStep { checkFormat, open, close, reset, pause, start, queue };

// What kind of failure ended a command of the recorder or a take's file.
enum class TakeFailureKind {
    none,
    unsupportedFormat,   // SetRecordFormat refused channels, rate or bits
    port,                // the input device refused `step`; `port` says why
    spoolNotCreated,     // the take's spool file could not be created: `code`, `path`
    memory,              // memory ran out: `frames` could not be kept (0: the take could not be joined)
    nameTaken,           // `path` exists already and is never replaced
    fileError,           // `path` could not be written or read: `code` (errno, or WaveFileError::kInvalidFile)
    savedFileUnreadable, // the file was saved but `path` cannot be opened
    noFreeNumber,        // every take number in the recordings folder `path` is taken
};

// Why a take failed, as data: the window words it in Chinese, the terminal
// in English, each from this alone (the engine's words are never read to
// decide anything).
struct TakeFailure {
    TakeFailureKind kind = TakeFailureKind::none;
    PortStep step = PortStep::open;
    audio::PortError port = audio::PortError::ok;
    int code = 0; // errno value
    std::filesystem::path path;
    std::uint64_t frames = 0;

    [[nodiscard]] bool failed() const { return kind != TakeFailureKind::none; }
    [[nodiscard]] static TakeFailure of(TakeFailureKind kind)
    {
        TakeFailure failure;
        failure.kind = kind;
        return failure;
    }
    [[nodiscard]] static TakeFailure ofPort(PortStep step, audio::PortError port)
    {
        return {TakeFailureKind::port, step, port, 0, {}, 0};
    }
    [[nodiscard]] static TakeFailure ofFile(TakeFailureKind kind, int code, std::filesystem::path path)
    {
        return {kind, PortStep::open, audio::PortError::ok, code, std::move(path), 0};
    }
};

} // namespace sg::record
