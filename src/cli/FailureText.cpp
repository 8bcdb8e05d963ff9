#include "FailureText.h"

#include "record/WaveFileError.h"

#include <cstring>

namespace sg::cli {

namespace {

std::string systemErrorText(int code)
{
    if (code == record::WaveFileError::kInvalidFile)
        return "not a valid WAV file";
    return std::strerror(code);
}

} // namespace

std::string failureText(const record::TakeFailure& failure)
{
    using record::TakeFailureKind;
    const std::string path = failure.path.string();
    switch (failure.kind) {
    case TakeFailureKind::none: return {};
    case TakeFailureKind::unsupportedFormat: return "unsupported recording format";
    case TakeFailureKind::port: return audio::describe(failure.port);
    case TakeFailureKind::spoolNotCreated: return "cannot create " + path + ": " + systemErrorText(failure.code);
    case TakeFailureKind::memory:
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
