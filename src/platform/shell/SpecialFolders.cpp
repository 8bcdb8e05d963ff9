#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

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

QString desktopFolder()
{
    return withSlash(absoluteLocation(QStandardPaths::DesktopLocation, QStringLiteral("Desktop")));
}

QString tempFolder()
{
    return withSlash(QDir::cleanPath(QDir::tempPath()));
}

QString fixedCounterFile()
{
    return absoluteLocation(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share")) +
           QStringLiteral("/tonebin/config1.inf");
}

} // namespace sg::shell
