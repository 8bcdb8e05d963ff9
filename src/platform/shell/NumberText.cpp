/*
 * Thin QString faces of the platform/paths number routines, converting through std::string (UTF-8)
 * in each direction.
 */
#include "NumberText.h"

#include "platform/paths/LeadingNumber.h"

namespace sg::shell {

QString integerToText(qint64 value)
{
    return QString::number(value);
}

QString fullWidthToAscii(const QString& text)
{
    return QString::fromStdString(paths::fullWidthToAscii(text.toStdString()));
}

int textToInteger(const QString& text)
{
    return paths::textToInteger(text.toStdString());
}

} // namespace sg::shell
