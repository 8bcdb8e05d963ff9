/*
 * Keeps the input the user last picked across runs in an INI file under the generic config
 * location. Each function opens its own QSettings on that path, so nothing is cached between
 * calls. Loading gives nothing when the id is missing or empty. Remembering writes both keys and
 * forgetting removes both, each followed by sync().
 */
#include "app/InputSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace sg::app {

namespace {

const QString kIdKey = QStringLiteral("input/id");
const QString kDescriptionKey = QStringLiteral("input/description");

} // namespace

QString inputSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/songguo-mic/input.ini");
}

std::optional<RememberedInput> loadRememberedInput()
{
    const QSettings settings(inputSettingsPath(), QSettings::IniFormat);
    const QString id = settings.value(kIdKey).toString();
    if (id.isEmpty())
        return std::nullopt;
    // A missing description falls back to the id, so the menu still has a name to show for an
    // absent input.
    return RememberedInput{id.toStdString(), settings.value(kDescriptionKey, id).toString().toStdString()};
}

void rememberInput(const RememberedInput& input)
{
    QSettings settings(inputSettingsPath(), QSettings::IniFormat);
    settings.setValue(kIdKey, QString::fromStdString(input.id));
    settings.setValue(kDescriptionKey, QString::fromStdString(input.description));
    settings.sync();
}

void forgetRememberedInput()
{
    QSettings settings(inputSettingsPath(), QSettings::IniFormat);
    settings.remove(kIdKey);
    settings.remove(kDescriptionKey);
    settings.sync();
}

} // namespace sg::app
