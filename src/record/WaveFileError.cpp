/*
 * Builds WaveFileError values whose message reads "path: cause"; fromErrno takes the cause from
 * strerror, and invalidFile uses kInvalidFile with a fixed text.
 */
#include "WaveFileError.h"

#include <cstring>

namespace sg::record {

WaveFileError::WaveFileError(int code, std::string cause, std::filesystem::path path)
    : std::runtime_error(path.string() + ": " + cause), code_(code), cause_(std::move(cause)), path_(std::move(path))
{
}

WaveFileError WaveFileError::fromErrno(int errnoValue, const std::filesystem::path& path)
{
    return WaveFileError(errnoValue, std::strerror(errnoValue), path);
}

WaveFileError WaveFileError::invalidFile(const std::filesystem::path& path)
{
    return WaveFileError(kInvalidFile, "not a valid WAV file", path);
}

} // namespace sg::record
