/*
 * Turns failure values from the recording and audio layers into the English phrases the terminal
 * commands print. systemErrorText handles a file call's code, portErrorText names an input-device
 * error, and failureText builds a take's message from its kind, path, code and frame count, using
 * the other two.
 */
#include "FailureText.h"

#include "record/WaveFileError.h"

#include <cstring>

namespace sg::cli {

std::string systemErrorText(int code)
{
    // The WAV reader's invalid-file code is handled apart from errno values, before strerror is
    // asked.
    if (code == record::WaveFileError::kInvalidFile)
        return "not a valid WAV file";
    return std::strerror(code);
}

const char* portErrorText(audio::PortError error)
{
    using audio::PortError;
    switch (error) {
    case PortError::ok: return "ok";
    case PortError::noDevice: return "no input device";
    case PortError::formatRefused: return "the input device does not accept this format";
    case PortError::openRefused: return "the input device could not be opened";
    case PortError::serverGone: return "the audio server is not reachable";
    case PortError::deviceLost: return "the input device was lost";
    case PortError::invalidBuffer: return "invalid capture buffer";
    case PortError::stillQueued: return "a capture buffer is still queued";
    case PortError::closed: return "the input device is closed";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // each listed case returns inside the switch.
    return "unknown audio error";
}

std::string failureText(const record::TakeFailure& failure)
{
    using record::TakeFailureKind;
    // The path is turned into text once, up front, though only the cases that name a file use it.
    const std::string path = failure.path.string();
    switch (failure.kind) {
    case TakeFailureKind::none: return {};
    case TakeFailureKind::unsupportedFormat: return "unsupported recording format";
    case TakeFailureKind::port: return portErrorText(failure.port);
    case TakeFailureKind::spoolNotCreated: return "cannot create " + path + ": " + systemErrorText(failure.code);
    case TakeFailureKind::memory:
        // A frame count of zero marks a take that could not be joined at all; any other count is
        // the frames lost while recording.
        if (failure.frames == 0)
            return "not enough memory to join the take";
        return "memory ran out while recording; " + std::to_string(failure.frames) + " frames could not be kept";
    case TakeFailureKind::nameTaken: return path + " exists already";
    case TakeFailureKind::fileError: return path + ": " + systemErrorText(failure.code);
    case TakeFailureKind::savedFileUnreadable: return "the saved file " + path + " cannot be opened";
    case TakeFailureKind::noFreeNumber: return "no free take number is left in " + path;
    }
    return "recording failed";
}

} // namespace sg::cli
