// Every caption of every language fits its control: the layout and the font
// stay as they are, so a translated caption that is wider or taller than
// its control would be clipped (buttons, labels) or elided (combo boxes).
// Measured with each control's own font and style, in the Fusion style the
// window draws in. Prints the tightest captions (text width / room).
#include "QtTestGroup.h"
#include "app/Layout.h"
#include "app/WindowLanguage.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <algorithm>
#include <vector>

namespace caption_fit_test {

using namespace sg;
using app::WindowLanguage;

namespace {

struct Room {
    int width = 0;
    int height = 0;
};

// The room a control gives its text: what its style leaves inside it.
Room roomFor(QWidget& widget)
{
    QStyle* style = widget.style();
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return {contents.width(), contents.height()};
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = true;
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return {field.width(), field.height()};
    }
    if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        return {box->width() - label.left(), box->height()};
    }
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return {label->contentsRect().width(), label->contentsRect().height()};
    return {};
}

// One caption a control shows, in the layout's language.
struct Caption {
    const char* control;
    const char* context;
    const char* text;
};

// What the handlers write into captions, beside the layout's own texts.
const std::vector<Caption>& handlerCaptions()
{
    static const std::vector<Caption> captions{
        {"按钮1", "Recording", "开始录音"},
        {"按钮1", "Recording", "停止录音"},
        {"按钮4", "Playback", "播放录音"},
        {"按钮4", "Playback", "停录播放"},
        {"按钮录音", "Panel", "录音"},
        {"按钮录音", "Panel", "暂停"},
        {"按钮录音", "Panel", "继续"},
        {"透明标签2", "Window", "准备就绪....."},
        {"透明标签2", "Recording", "正在录音中....."},
        {"透明标签2", "Recording", "完成录音....."},
        {"透明标签2", "Recording", "正在保存....."},
        {"透明标签2", "Recording", "保存失败....."},
        {"透明标签2", "Recording", "无法录音....."},
        {"透明标签2", "Playback", "正在播放中....."},
        {"透明标签2", "Playback", "停止播放....."},
        {"透明标签2", "InputEvents", "输入设备已断开"},
    };
    return captions;
}

struct Measure {
    QString language;
    QString control;
    QString text;
    int textWidth = 0;
    Room room;
    int sourceWidth = 0; // the text as written, in the same control
    int textHeight = 0;
};

QString languageName(WindowLanguage language)
{
    switch (language) {
    case WindowLanguage::traditional: return QStringLiteral("zh_TW");
    case WindowLanguage::english: return QStringLiteral("en");
    default: return QStringLiteral("zh_CN");
    }
}

} // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCaptionFits_data();
    void everyCaptionFits();
    void cleanupTestCase();

private:
    std::vector<Measure> measured_;
};

void CaptionFitTest::initTestCase()
{
    // The window switches to Fusion as it starts (its themed drawing).
    QApplication::setStyle(QStringLiteral("fusion"));
}

void CaptionFitTest::everyCaptionFits_data()
{
    QTest::addColumn<WindowLanguage>("language");
    QTest::newRow("simplified Chinese (as written)") << WindowLanguage::simplified;
    QTest::newRow("traditional Chinese") << WindowLanguage::traditional;
    QTest::newRow("English") << WindowLanguage::english;
}

void CaptionFitTest::everyCaptionFits()
{
    QFETCH(WindowLanguage, language);
    QObject translators; // removed with it
    app::installTranslations(language, translators);
    const std::unique_ptr<ui::Form> form = app::createMainForm();

    // Every text of one control, as written and as shown.
    const auto check = [&](const QString& name, const QString& written, const QString& shown) {
        QWidget* widget = form->widget(name);
        QVERIFY(widget);
        const QFontMetrics metrics(widget->font());
        const Room room = roomFor(*widget);
        const Measure m{languageName(language),
                        name,
                        shown,
                        metrics.horizontalAdvance(shown),
                        room,
                        metrics.horizontalAdvance(written),
                        metrics.height()};
        measured_.push_back(m);
        // A text as written that already overflows its control (off-screen
        // labels of 12 pixels, a 54-pixel label of 15 characters) is how the
        // layout is; a translation must then take no more than it does.
        const int widthLimit = std::max(room.width, m.sourceWidth);
        const int heightLimit = std::max(room.height, m.textHeight * (written.isEmpty() ? 0 : 1));
        QVERIFY2(m.textWidth <= widthLimit, qPrintable(QStringLiteral("%1 \"%2\": %3 pixels wide, room for %4")
                                                           .arg(name, shown)
                                                           .arg(m.textWidth)
                                                           .arg(widthLimit)));
        QVERIFY2(m.textHeight <= heightLimit, qPrintable(name));
    };
    for (const ui::ControlSpec& spec : app::mainWindowControls()) {
        const QString name = QString::fromUtf8(spec.name);
        if (*spec.text)
            check(name, QString::fromUtf8(spec.text), ui::shownText("Window", spec.text));
        for (const ui::ComboItem& item : spec.items)
            check(name, QString::fromUtf8(item.text), ui::shownText("Window", item.text));
    }
    for (const Caption& caption : handlerCaptions()) {
        const QString shown = QCoreApplication::translate(caption.context, caption.text);
        if (language == WindowLanguage::english)
            QVERIFY2(shown != QString::fromUtf8(caption.text), caption.text); // still a text of the code
        form->setCaption(QString::fromUtf8(caption.control), shown);
        check(QString::fromUtf8(caption.control), QString::fromUtf8(caption.text), shown);
    }
    // The seconds of a take: an hour's worth.
    const QString seconds = QStringLiteral("3600") + QCoreApplication::translate("Recording", "秒");
    check(QStringLiteral("标签录音状态"), QStringLiteral("3600秒"), seconds);
}

void CaptionFitTest::cleanupTestCase()
{
    // The ten tightest captions of every language that fit their room.
    std::vector<Measure> fitting;
    std::copy_if(measured_.begin(), measured_.end(), std::back_inserter(fitting),
                 [](const Measure& m) { return m.room.width > 0 && m.sourceWidth <= m.room.width; });
    std::sort(fitting.begin(), fitting.end(), [](const Measure& a, const Measure& b) {
        return double(a.textWidth) / a.room.width > double(b.textWidth) / b.room.width;
    });
    qInfo("| language | control | caption | text width / room | ratio |");
    qInfo("|---|---|---|---|---|");
    for (std::size_t i = 0; i < std::min<std::size_t>(10, fitting.size()); ++i) {
        const Measure& m = fitting[i];
        qInfo("| %s | %s | %s | %d / %d | %.2f |", qUtf8Printable(m.language), qUtf8Printable(m.control),
              qUtf8Printable(m.text), m.textWidth, m.room.width, double(m.textWidth) / m.room.width);
    }
    qInfo("Captions whose text as written already overflows its control (the translation takes no more):");
    for (const Measure& m : measured_)
        if (m.room.width > 0 && m.sourceWidth > m.room.width)
            qInfo("| %s | %s | %s | %d / %d (as written %d) |", qUtf8Printable(m.language), qUtf8Printable(m.control),
                  qUtf8Printable(m.text), m.textWidth, m.room.width, m.sourceWidth);
}

SG_QTEST_MAIN(CaptionFitTest)

} // namespace caption_fit_test

#include "CaptionFitTest.moc"
