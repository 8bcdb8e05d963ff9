// The window's language, chosen once at start from the user's list of
// languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, read by QLocale).
#include "app/WindowLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <optional>

namespace sg::app {

namespace {

// The language one entry names, when the window has it.
std::optional<WindowLanguage> languageOf(const QString& entry)
{
    // C and POSIX name no language, so the texts stay as written and no further check is made.
    if (entry == QLatin1String("C") || entry == QLatin1String("POSIX"))
        return WindowLanguage::asWritten;
    // Underscores become hyphens so that "zh_TW" and "zh-Hant-TW" split alike; split always yields
    // at least one part, so front() has a string to read.
    const QStringList parts = QString(entry).replace(u'_', u'-').split(u'-');
    const QString& language = parts.front();
    if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return WindowLanguage::english;
    if (language.compare(QLatin1String("zh"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Any later subtag naming Hant, TW, HK or MO picks traditional, so "zh-Hant-CN" and "zh_MO"
    // both do.
    for (const QString& part : parts.mid(1)) {
        for (const char* traditional : {"Hant", "TW", "HK", "MO"})
            if (part.compare(QLatin1String(traditional), Qt::CaseInsensitive) == 0)
                return WindowLanguage::traditional;
    }
    // A bare "zh" and every other Chinese entry, such as "zh-CN" or "zh-SG", fall back to
    // simplified.
    return WindowLanguage::simplified;
}

} // namespace

WindowLanguage chooseWindowLanguage(const QStringList& uiLanguages)
{
    for (const QString& entry : uiLanguages)
        if (const std::optional<WindowLanguage> language = languageOf(entry))
            return *language;
    // A list that has entries but none the window speaks gives English; only an empty list gives
    // the texts as written.
    return uiLanguages.isEmpty() ? WindowLanguage::asWritten : WindowLanguage::english;
}

QString programTranslation(WindowLanguage language)
{
    switch (language) {
    case WindowLanguage::traditional: return QStringLiteral(":/songguo/i18n/songguo-mic_zh_TW.qm");
    case WindowLanguage::english: return QStringLiteral(":/songguo/i18n/songguo-mic_en.qm");
    case WindowLanguage::asWritten:
    case WindowLanguage::simplified: break;
    }
    // Simplified and as-written show the built-in texts, so they need no program translation.
    return {};
}

QString toolkitTranslation(WindowLanguage language)
{
    // English is the toolkit's own language.
    switch (language) {
    case WindowLanguage::simplified: return QStringLiteral("qtbase_zh_CN");
    case WindowLanguage::traditional: return QStringLiteral("qtbase_zh_TW");
    case WindowLanguage::asWritten:
    case WindowLanguage::english: break;
    }
    return {};
}

void installTranslations(WindowLanguage language, QObject& owner)
{
    if (const QString toolkit = toolkitTranslation(language); !toolkit.isEmpty()) {
        auto* translator = new QTranslator(&owner);
        // Looked up in Qt's own translations folder; when loading fails the translator is not
        // installed but is still deleted with `owner`.
        if (translator->load(toolkit, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
    // Installed last, so it is searched first.
    if (const QString program = programTranslation(language); !program.isEmpty()) {
        auto* translator = new QTranslator(&owner);
        // A resource path, so no folder is given.
        if (translator->load(program))
            QCoreApplication::installTranslator(translator);
    }
}

WindowLanguage installWindowLanguage(QCoreApplication& app)
{
    // The system locale's list, most preferred first.
    const WindowLanguage language = chooseWindowLanguage(QLocale::system().uiLanguages());
    installTranslations(language, app);
    return language;
}

} // namespace sg::app
