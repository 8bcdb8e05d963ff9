#include "SpecialFolders.h"

#include "platform/paths/DesktopFolder.h"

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
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    if (!tmpdir.isEmpty())
        return withSlash(QDir::cleanPath(tmpdir));
    const QString cache = absoluteLocation(QStandardPaths::GenericCacheLocation, QStringLiteral(".cache"));
    const QString folder = cache + QStringLiteral("/songguo-mic");
    // Only the folder itself is private; a failure shows when its file is used.
    (void)QDir().mkpath(cache);
    (void)::mkdir(QFile::encodeName(folder).constData(), 0700);
    return withSlash(folder);
}

QString fixedCounterFile()
{
    return absoluteLocation(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share")) +
           QStringLiteral("/tonebin/config1.inf");
}

} // namespace sg::shell
