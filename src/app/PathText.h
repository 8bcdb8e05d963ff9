#pragma once

#include <QString>

#include <filesystem>

// Paths between the engines (std::filesystem) and the window (QString), as
// the local 8-bit encoding of the file system, which is UTF-8 here.
namespace sg::app {

inline std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

inline QString fromPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace sg::app
