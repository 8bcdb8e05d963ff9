/*
 * Qt-facing file helpers that turn a QString into a native path with QFile::encodeName and call
 * std::filesystem or the Qt-free rules in platform/paths. Each failure path goes through fail,
 * which puts a short cause in the optional error string and returns false, so true comes only from
 * the final return. Causes come from std::error_code messages or fixed text and never include the
 * path.
 */
#include "Files.h"

#include "platform/paths/Profile.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace sg::shell {

namespace {

// Encoding through QFile::encodeName gives the std::filesystem calls the same bytes Qt would use
// for this name.
std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The cause is stored only when the caller passed an error string; it always returns false, so
// callers can return its result directly.
bool fail(QString* error, const QString& cause)
{
    if (error) {
        *error = cause;
    }
    return false;
}

QString describe(const std::error_code& code)
{
    return QString::fromLocal8Bit(code.message());
}

} // namespace

bool createDirectories(const QString& folder, QString* error)
{
    if (folder.isEmpty()) {
        return fail(error, QStringLiteral("No folder given"));
    }
    std::error_code code;
    std::filesystem::create_directories(nativePath(folder), code);
    if (code) {
        return fail(error, describe(code));
    }
    // Checked again afterwards, so the result depends on what actually stands at the path once
    // create_directories has finished.
    if (!std::filesystem::is_directory(nativePath(folder), code)) {
        return fail(error, QStringLiteral("Not a directory"));
    }
    return true;
}

bool deleteFileForGood(const QString& file, QString* error)
{
    if (file.isEmpty()) {
        return fail(error, QStringLiteral("No file given"));
    }
    const auto path = nativePath(file);
    std::error_code code;
    // symlink_status judges a link itself, so a link is removed and its target is untouched;
    // not_found is tested before the error code, so a missing file always reports "no such file".
    const auto status = std::filesystem::symlink_status(path, code);
    if (status.type() == std::filesystem::file_type::not_found) {
        return fail(error, describe(std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    if (code) {
        return fail(error, describe(code));
    }
    if (status.type() == std::filesystem::file_type::directory) {
        return fail(error, describe(std::make_error_code(std::errc::is_a_directory)));
    }
    // remove gives false without an error when nothing was removed, hence the "Not removed"
    // fallback.
    if (!std::filesystem::remove(path, code)) {
        return fail(error, code ? describe(code) : QStringLiteral("Not removed"));
    }
    return true;
}

bool isMissingOrOwnFile(const QString& file)
{
    return paths::isMissingOrOwnFile(std::filesystem::path(QFile::encodeName(file).toStdString()));
}

} // namespace sg::shell
