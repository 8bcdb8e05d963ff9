// The window's language from the user's list of languages, as a table, the
// translations it loads for each, and the window built in each: no Chinese
// left in English.
#include "app/WindowLanguage.h"
#include "CauseWords.h"
#include "QtTestGroup.h"
#include "app/CauseText.h"
#include "app/Layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <memory>

// Registers WindowLanguage as a Qt meta-type. QTest::addColumn<WindowLanguage> and QFETCH need
// this to keep its values in the rows of a data table.
Q_DECLARE_METATYPE(sg::app::WindowLanguage)

namespace window_language_test {

using sg::app::WindowLanguage;

// Qt Test runs each slot with a _data partner once per row of that partner's table, and names any
// failure after the row.
class WindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void translations_data();
    void translations();
    void windowInEachLanguage_data();
    void windowInEachLanguage();
    void causesInEachLanguage_data();
    void causesInEachLanguage();
};

void WindowLanguageTest::choice_data()
{
    QTest::addColumn<QStringList>("uiLanguages"); // as QLocale::uiLanguages() gives them
    QTest::addColumn<WindowLanguage>("expected");
    // Each row is a single call. The list is taken by value, so a braced list such as {"zh-CN",
    // "zh"} or {} can be passed in directly.
    const auto row = [](const char* name, QStringList languages, WindowLanguage expected) {
        QTest::newRow(name) << languages << expected;
    };
    // The C and POSIX locales and an empty list all give asWritten. The window then keeps the
    // Chinese its layout was written in, and the translations and window tables expect that text
    // unchanged.
    row("C, POSIX, C.UTF-8 (all read as C)", {"C"}, WindowLanguage::asWritten);
    row("POSIX spelled out", {"POSIX"}, WindowLanguage::asWritten);
    row("nothing at all", {}, WindowLanguage::asWritten);
    row("zh_CN", {"zh-CN", "zh-Hans-CN", "zh"}, WindowLanguage::simplified);
    row("zh_SG", {"zh-SG", "zh-Hans-SG"}, WindowLanguage::simplified);
    row("zh_Hans", {"zh-Hans", "zh-Hans-CN", "zh-CN", "zh"}, WindowLanguage::simplified);
    row("plain zh", {"zh", "zh-Hans-CN", "zh-CN"}, WindowLanguage::simplified);
    row("zh_TW", {"zh-TW", "zh-Hant-TW"}, WindowLanguage::traditional);
    row("zh_HK", {"zh-HK", "zh-Hant-HK"}, WindowLanguage::traditional);
    row("zh_MO", {"zh-MO", "zh-Hant-MO"}, WindowLanguage::traditional);
    row("zh_Hant", {"zh-Hant", "zh-Hant-TW", "zh-TW"}, WindowLanguage::traditional);
    // The chooser reads underscores as well as the hyphens QLocale gives, so "zh_TW" still counts
    // as traditional.
    row("underscores as in the environment", {"zh_TW"}, WindowLanguage::traditional);
    row("en_US", {"en-US", "en-Latn-US", "en"}, WindowLanguage::english);
    row("de_DE: a language the window lacks", {"de-DE", "de-Latn-DE", "de"}, WindowLanguage::english);
    row("fr_FR alone", {"fr-FR", "fr-Latn-FR", "fr"}, WindowLanguage::english);
    // The list is walked in order, and the first language the window has wins. Here French is
    // skipped and "en" gives english. In the next row French is skipped and "zh-TW" gives
    // traditional.
    row("LANGUAGE=fr:en", {"fr", "fr-Latn-FR", "fr-FR", "en", "en-Latn-US", "en-US"}, WindowLanguage::english);
    row("LANGUAGE=fr:zh_TW", {"fr", "fr-Latn-FR", "fr-FR", "zh-TW", "zh-Hant-TW"}, WindowLanguage::traditional);
    row("LANGUAGE=de:zh_CN", {"de", "de-Latn-DE", "de-DE", "zh-CN", "zh-Hans-CN", "zh"}, WindowLanguage::simplified);
    // English wins because it comes before "zh", even though the window also has Chinese.
    row("LANGUAGE=en_GB:zh (the first the window has)", {"en-GB", "en-Latn-GB", "zh", "zh-Hans-CN", "zh-CN"},
        WindowLanguage::english);
    // When nothing in the list matches, the choice falls back to english, as it does for de_DE and
    // fr_FR alone.
    row("LANGUAGE=ja:ko: none the window has", {"ja", "ja-Jpan-JP", "ko", "ko-Kore-KR"}, WindowLanguage::english);
}

void WindowLanguageTest::choice()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(WindowLanguage, expected);
    QCOMPARE(sg::app::chooseWindowLanguage(uiLanguages), expected);
}

void WindowLanguageTest::translations_data()
{
    QTest::addColumn<WindowLanguage>("language");
    QTest::addColumn<QString>("title"); // the window's title in it
    QTest::addColumn<bool>("toolkit");  // Qt's own words are loaded too
    QTest::newRow("as written") << WindowLanguage::asWritten << QStringLiteral("松果麦克风测试 录音机") << false;
    QTest::newRow("simplified") << WindowLanguage::simplified << QStringLiteral("松果麦克风测试 录音机") << true;
    QTest::newRow("traditional") << WindowLanguage::traditional << QStringLiteral("松果麥克風測試 錄音機") << true;
    QTest::newRow("english") << WindowLanguage::english << QStringLiteral("Songguo Mic Test Recorder") << false;
}

void WindowLanguageTest::translations()
{
    QFETCH(WindowLanguage, language);
    QFETCH(QString, title);
    QFETCH(bool, toolkit);
    QTranslator program;
    // An empty file name means there is no program translation. Nothing is installed, and
    // translate() hands back the source text unchanged.
    const QString programFile = sg::app::programTranslation(language);
    if (!programFile.isEmpty()) {
        QVERIFY2(program.load(programFile), qPrintable(programFile));
        QVERIFY(QCoreApplication::installTranslator(&program));
    }
    // The "Window" context and the Chinese source text must match the translation file's entries
    // exactly; otherwise the title comes back untranslated.
    QCOMPARE(QCoreApplication::translate("Window", "松果麦克风测试 录音机"), title);
    // The translator is removed before the toolkit check, so the next row's lookup starts with no
    // program translation.
    QCoreApplication::removeTranslator(&program);

    const QString toolkitFile = sg::app::toolkitTranslation(language);
    // By the table, only the two Chinese choices name a toolkit file. English and as-written rows
    // expect an empty name.
    QCOMPARE(!toolkitFile.isEmpty(), toolkit);
    if (toolkit) {
        QTranslator qt;
        // The file is loaded from Qt's translations directory but never installed. Checking
        // isEmpty() afterwards shows that the file actually held messages.
        QVERIFY2(qt.load(toolkitFile, QLibraryInfo::path(QLibraryInfo::TranslationsPath)), qPrintable(toolkitFile));
        QVERIFY(!qt.isEmpty());
    }
}

void WindowLanguageTest::windowInEachLanguage_data()
{
    QTest::addColumn<WindowLanguage>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("startCaption"); // 按钮1's
    QTest::newRow("as written") << WindowLanguage::asWritten << QStringLiteral("松果麦克风测试 录音机")
                                << QStringLiteral("开始录音");
    QTest::newRow("traditional") << WindowLanguage::traditional << QStringLiteral("松果麥克風測試 錄音機")
                                 << QStringLiteral("開始錄音");
    QTest::newRow("english") << WindowLanguage::english << QStringLiteral("Songguo Mic Test Recorder")
                             << QStringLiteral("Record");
}

namespace {

// Every text the form builds from the layout: captions, titles, items and
// accessible names.
QStringList formTexts(const sg::ui::Form& form)
{
    // The title comes first, then the accessible name of every descendant widget, then its text
    // for each widget kind it casts to. A combo box contributes every item. Empty strings are
    // kept, and hasChinese lets them pass.
    QStringList texts{form.title()};
    for (const QWidget* widget : form.window()->findChildren<QWidget*>()) {
        texts << widget->accessibleName();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            texts << box->title();
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    return texts;
}

bool hasChinese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        // The ranges are U+3000–U+9FFF (CJK punctuation, kana and unified ideographs) and
        // U+FF00–U+FFEF (full-width forms). For example, 录 (U+5F55) is caught, while "Record" has
        // no character in either range.
        return (c.unicode() >= 0x3000 && c.unicode() <= 0x9fff) || (c.unicode() >= 0xff00 && c.unicode() <= 0xffef);
    });
}

} // namespace

void WindowLanguageTest::windowInEachLanguage()
{
    QFETCH(WindowLanguage, language);
    QFETCH(QString, title);
    QFETCH(QString, startCaption);
    QObject translators; // removed with it
    // Translations go in before createMainForm. The form's texts are checked as built, so they
    // must be translated at construction.
    sg::app::installTranslations(language, translators);
    const std::unique_ptr<sg::ui::Form> form = sg::app::createMainForm();
    QCOMPARE(form->title(), title);
    QCOMPARE(form->caption(QStringLiteral("按钮1")), startCaption);
    // Only English is scanned for Chinese; the traditional window rightly stays Chinese.
    if (language == WindowLanguage::english) {
        const QStringList texts = formTexts(*form);
        QVERIFY(texts.size() > 50); // the 50 controls' texts and names, and the title
        for (const QString& text : texts)
            QVERIFY2(!hasChinese(text), qPrintable(text));
    }
}

void WindowLanguageTest::causesInEachLanguage_data()
{
    QTest::addColumn<WindowLanguage>("language");
    QTest::newRow("traditional") << WindowLanguage::traditional;
    QTest::newRow("english") << WindowLanguage::english;
}

// Every cause and its mend is translated, with its figures and names as
// they are in the Chinese written (numbers keep their formats), and no
// Chinese is left in English.
void WindowLanguageTest::causesInEachLanguage()
{
    QFETCH(WindowLanguage, language);
    // Figures, and names in the quotation marks of each language.
    const QRegularExpression kept(QStringLiteral("-?\\d+(\\.\\d+)?|“([^”]*)”|「([^」]*)」|\"([^\"]*)\""));
    // Each match is reduced to what a translation must keep unchanged. A quoted match keeps only
    // its inner group, so “麦克风”, 「麦克风」 and "麦克风" all give 麦克风, whatever quotation marks the
    // language uses. Digits inside quotes stay part of the name and are not counted on their own.
    const auto keptParts = [&kept](QString text) {
        QStringList parts;
        for (const QRegularExpressionMatch& match : kept.globalMatch(text)) {
            QString part = match.captured();
            // At most one of groups 2–4 is set, the one for the quotation marks that matched. A
            // plain figure such as -3.5 leaves all three null and is kept whole.
            for (int name = 2; name <= 4; ++name)
                if (!match.captured(name).isNull())
                    part = match.captured(name);
            parts << part;
        }
        // Sorting makes the comparison ignore order, since a translation may move a figure or a
        // name within the sentence.
        parts.sort();
        return parts;
    };
    QObject translators;
    sg::app::installTranslations(language, translators);
    // Each cause's shown text and mend come from the installed translation and are compared with
    // the Chinese recorded for that cause.
    for (const sg::test::CauseWords& words : sg::test::causeWords()) {
        const QString written = QString::fromStdString(words.chinese);
        const QString shown = sg::app::causeText(words.cause);
        const QString mend = sg::app::mendText(words.cause);
        // A translated mend must exist exactly when the Chinese has one; an empty mend on both
        // sides passes.
        QCOMPARE(mend.isEmpty(), words.chineseMend.empty());
        QCOMPARE(keptParts(shown), keptParts(written));
        QCOMPARE(keptParts(mend), keptParts(QString::fromStdString(words.chineseMend)));
        if (language == WindowLanguage::english) {
            QVERIFY2(!hasChinese(shown), qPrintable(shown));
            QVERIFY2(!hasChinese(mend), qPrintable(mend));
        }
    }
}

SG_QTEST_MAIN(WindowLanguageTest)

} // namespace window_language_test

#include "WindowLanguageTest.moc"
