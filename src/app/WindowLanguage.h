#pragma once

#include <QStringList>

class QCoreApplication;
class QObject;

namespace sg::app {

// The languages the window speaks. Its texts are written in simplified
// Chinese; the others come from translations/.
enum class WindowLanguage {
    asWritten,   // no language set (C, POSIX): the texts as written, the toolkit's own words
    simplified,  // zh_CN, zh_SG, zh_Hans, zh: the texts as written
    traditional, // zh_TW, zh_HK, zh_MO, zh_Hant: Taiwan's words
    english,     // every other language
};

// The language for the user's list of languages, most wanted first, as
// QLocale::uiLanguages() gives it ("fr", "zh-TW", "C"): the first one the
// window has, else English.
WindowLanguage chooseWindowLanguage(const QStringList& uiLanguages);

// The window's translation for `language` (a resource) and the toolkit's
// (Qt's qtbase_*.qm, for the buttons of message boxes); empty for none.
QString programTranslation(WindowLanguage language);
QString toolkitTranslation(WindowLanguage language);

// Installs the translators of `language`, owned by `owner`: they are
// removed when it goes.
void installTranslations(WindowLanguage language, QObject& owner);

// Installs the translators of the user's language in `app`, which owns
// them. Call it before the first text of the window is made.
WindowLanguage installWindowLanguage(QCoreApplication& app);

} // namespace sg::app
