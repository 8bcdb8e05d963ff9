#include "app/TakeCounter.h"
#include "app/ControlNames.h"

#include "platform/shell/Files.h"
#include "platform/shell/NumberText.h"
#include "platform/shell/PrivateProfile.h"
#include "platform/shell/SpecialFolders.h"

#include <QFileInfo>

#include <limits>

namespace sg::app {

QString takeCounterFile()
{
    return shell::userTempFolder() + QStringLiteral("Record.ini");
}

QString readTakeCounterText()
{
    const QString file = takeCounterFile();
    if (!shell::isMissingOrOwnFile(file))
        return {};
    return shell::readProfileString(file, control::kCounterSection, control::kCounterKey);
}

int readTakeCounter()
{
    return shell::textToInteger(readTakeCounterText());
}

bool writeTakeCounter(int value, QString* error)
{
    const QString file = takeCounterFile();
    if (!shell::isMissingOrOwnFile(file)) {
        if (error)
            *error = QStringLiteral("%1 is not a file of this user").arg(file);
        return false;
    }
    return shell::writeProfileString(file, control::kCounterSection, control::kCounterKey, shell::integerToText(value),
                                     error);
}

QString recordingsFolder()
{
    return shell::desktopFolder() + QStringLiteral("Record");
}

QString takeFile(const QString& name)
{
    return recordingsFolder() + u'/' + name + QStringLiteral(".wav");
}

QString takeFile(int number)
{
    return takeFile(shell::integerToText(number));
}

namespace {

// Anything under the name counts as taken (a folder too): a recording is
// never written over something that is already there.
bool takeNumberFree(int number)
{
    const QFileInfo file(takeFile(number));
    return !file.exists() && !file.isSymLink();
}

std::optional<int> firstFreeTakeNumber(int from, int to)
{
    for (qint64 n = from; n <= to; ++n) {
        if (takeNumberFree(static_cast<int>(n)))
            return static_cast<int>(n);
    }
    return std::nullopt;
}

} // namespace

std::optional<int> nextFreeTakeNumber(int last)
{
    // A negative counter counts as 0; past the largest number the count
    // starts again from 1.
    const int from = (last < 0 || last == std::numeric_limits<int>::max()) ? 1 : last + 1;
    if (const std::optional<int> number = firstFreeTakeNumber(from, std::numeric_limits<int>::max()))
        return number;
    return firstFreeTakeNumber(1, from - 1);
}

} // namespace sg::app
