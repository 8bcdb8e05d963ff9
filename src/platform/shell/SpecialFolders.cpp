#include "SpecialFolders.h"

#include "platform/paths/DesktopFolder.h"
#include "platform/paths/TakeCounterFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <filesystem>

#include <sys/stat.h>

namespace sg::shell {

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    return folder;
}

// An absolute folder from the standard paths, or `fallback` under home.
QString absoluteLocation(QStandardPaths::StandardLocation location, const QString& fallback)
{
    const QString found = QStandardPaths::writableLocation(location);
    if (!found.isEmpty() && QDir::isAbsolutePath(found)) {
        return QDir::cleanPath(found);
    }
    return QDir::cleanPath(QDir::homePath() + u'/' + fallback);
}

} // namespace

// The same lookup as the terminal commands, so both find one Record folder.
QString desktopFolder()
{
    const std::filesystem::path desktop = paths::desktopFolder();
    if (desktop.empty())
        return withSlash(QDir::cleanPath(QDir::homePath() + QStringLiteral("/Desktop")));
    return withSlash(QString::fromStdString(desktop.string()));
}

QString userTempFolder()
{
    return withSlash(QString::fromStdString(paths::userTempFolder().string()));
}

QString fixedCounterFile()
{
    return absoluteLocation(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share")) +
           QStringLiteral("/tonebin/config1.inf");
}

} // namespace sg::shell
