#include "PrivateProfile.h"

#include "platform/paths/Profile.h"

#include <QFile>

#include <string>

// The rules live in platform/paths (without Qt), shared with the terminal
// commands; these are their QString faces for the window.
namespace sg::shell {

namespace {

std::filesystem::path toPath(const QString& file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

} // namespace

QString readProfileString(const QString& file, const QString& section, const QString& key, const QString& fallback)
{
    const std::string missing = "\n"; // no value holds a line break
    const std::string value = paths::readProfileString(toPath(file), section.toStdString(), key.toStdString(), missing);
    return value == missing ? fallback : QString::fromStdString(value);
}

bool writeProfileString(const QString& file, const QString& section, const QString& key, const QString& value,
                        QString* error)
{
    std::string why;
    if (paths::writeProfileString(toPath(file), section.toStdString(), key.toStdString(), value.toStdString(), &why))
        return true;
    if (error)
        *error = QString::fromStdString(why);
    return false;
}

} // namespace sg::shell
