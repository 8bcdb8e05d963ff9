#include "app/TakeCounter.h"

#include "app/PathText.h"
#include "platform/paths/DesktopFolder.h"
#include "platform/paths/TakeCounterFile.h"
#include "platform/shell/NumberText.h"
#include "platform/shell/SpecialFolders.h"

#include <filesystem>
#include <string>

namespace sg::app {

// The counter's file and rules are platform/paths', shared with `record`.
QString takeCounterFile()
{
    return fromPath(paths::takeCounterFile());
}

QString readTakeCounterText()
{
    return QString::fromStdString(paths::readTakeCounterText());
}

int readTakeCounter()
{
    return paths::readTakeCounter();
}

bool writeTakeCounter(int value, QString* error)
{
    std::string why;
    if (paths::writeTakeCounter(value, &why))
        return true;
    if (error)
        *error = QString::fromStdString(why);
    return false;
}

QString recordingsFolder()
{
    // Named in platform/paths, as for `record`; the desktop is the shell's,
    // which knows a home even without HOME.
    const std::filesystem::path desktop = toPath(shell::desktopFolder());
    return fromPath(paths::recordingsFolderOf(desktop));
}

QString takeFile(const QString& name)
{
    return recordingsFolder() + u'/' + name + QStringLiteral(".wav");
}

QString takeFile(int number)
{
    return takeFile(shell::integerToText(number));
}

} // namespace sg::app
