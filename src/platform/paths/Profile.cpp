/*
 * Reads and writes single values in INI files on disk. readFileBytes loads the whole file,
 * ProfileText's functions find or set the value in that text, and replaceFile commits the result
 * through writeFileAtomically. isMissingOrOwnFile is a separate check that callers make before
 * reading or writing.
 */
#include "platform/paths/Profile.h"

#include "platform/files/DurableFile.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/WriteAll.h"
#include "platform/paths/ProfileText.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::paths {

namespace {

bool fail(std::string* error, const std::string& cause)
{
    if (error)
        *error = cause;
    return false;
}

// The bytes of the file: empty when it is missing, none when it cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* error)
{
    const files::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        // A missing file reads as empty text, so writing a key to it creates the file with a new
        // section.
        if (errno == ENOENT)
            return std::string();
        fail(error, std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, std::strerror(errno)); // a folder answers EISDIR here
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Writes `bytes` to a new file beside `path` and commits it over `path`.
bool replaceFile(const std::filesystem::path& path, const std::string& bytes, std::string* error)
{
    int why = 0;
    const files::Claim claim = files::writeFileAtomically(
        path, files::Commit::replace,
        [&](int fd) { return files::WriteAll(fd, std::as_bytes(std::span(bytes.data(), bytes.size()))); }, why);
    // fail returns false, so the result is true only for claimed; any other outcome puts the errno
    // text in error.
    return claim == files::Claim::claimed || fail(error, std::strerror(why));
}

} // namespace

std::string readProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                              const std::string& fallback)
{
    // No error text is wanted here, because any read failure yields the fallback.
    const auto text = readFileBytes(file, nullptr);
    if (!text)
        return fallback;
    return profileValue(*text, section, key).value_or(fallback);
}

bool writeProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                        const std::string& value, std::string* error)
{
    // The names and the value are checked before the file is read.
    if (!withProfileValue({}, section, key, value, error))
        return false;
    const auto text = readFileBytes(file, error);
    if (!text)
        return false;
    // The names were already accepted, so this call only rewrites the text read above; the file is
    // then replaced whole with the result.
    const auto updated = withProfileValue(*text, section, key, value, error);
    return updated && replaceFile(file, *updated, error);
}

bool isMissingOrOwnFile(const std::filesystem::path& file)
{
    struct stat status {};
    // lstat does not follow a link, so a symbolic link shows as not regular and is refused. Any
    // lstat error other than ENOENT also counts as not own.
    if (::lstat(file.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

} // namespace sg::paths
