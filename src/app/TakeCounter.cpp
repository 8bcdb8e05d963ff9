#include "app/TakeCounter.h"
#include "app/ControlNames.h"

#include "platform/shell/NumberText.h"
#include "platform/shell/PrivateProfile.h"
#include "platform/shell/SpecialFolders.h"

#include <QFileInfo>

#include <limits>

namespace sg::app {

namespace {

} // namespace

QString takeCounterFile()
{
    return shell::tempFolder() + QStringLiteral("Record.ini");
}

QString readTakeCounterText()
{
    return shell::readProfileString(takeCounterFile(), control::kCounterSection, control::kCounterKey);
}

int readTakeCounter()
{
    return shell::textToInteger(readTakeCounterText());
}

bool writeTakeCounter(int value, QString* error)
{
    return shell::writeProfileString(takeCounterFile(), control::kCounterSection, control::kCounterKey,
                                     shell::integerToText(value), error);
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

std::optional<int> nextFreeTakeNumber(int last)
{
    // Anything under the name counts as taken (a folder too): a recording
    // is never written over something that is already there.
    for (qint64 n = qint64{last} + 1; n <= std::numeric_limits<int>::max(); ++n) {
        const int number = static_cast<int>(n);
        const QFileInfo file(takeFile(number));
        if (!file.exists() && !file.isSymLink())
            return number;
    }
    return std::nullopt;
}

} // namespace sg::app
