// What a screen reader and the keyboard find in the window, offscreen on the
// simulated input: a frame named by the title, a name on every control that
// takes the focus, the waveform's description carrying its level readout
// (renewed at most once a second, and only while a tool listens), the link
// followed through its action, and the input menu opened by the Menu key or
// Shift+F10 wherever the focus is, which comes back where it was.
#include "QtTestGroup.h"
#include "WindowFixture.h"
#include "app/Handlers.h"
#include "app/Layout.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace accessibility_test {

using namespace sg;
using namespace std::chrono_literals;

namespace {

const QString kWaveform = QStringLiteral("画板1");

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QMenu* openMenu(ui::Canvas& canvas)
{
    for (QMenu* menu : canvas.findChildren<QMenu*>(QStringLiteral("choiceMenu")))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// Counts the description changes of one object while it lives.
class DescriptionChanges {
public:
    explicit DescriptionChanges(QObject* watched)
        : previous_(QAccessible::installUpdateHandler(&DescriptionChanges::seen))
    {
        watched_ = watched;
        count_ = 0;
    }
    ~DescriptionChanges() { QAccessible::installUpdateHandler(previous_); }
    DescriptionChanges(const DescriptionChanges&) = delete;
    DescriptionChanges& operator=(const DescriptionChanges&) = delete;
    [[nodiscard]] int count() const { return count_; }

private:
    static void seen(QAccessibleEvent* event)
    {
        if (event->type() == QAccessible::DescriptionChanged && event->object() == watched_)
            ++count_;
    }
    static inline QObject* watched_ = nullptr;
    static inline int count_ = 0;
    QAccessible::UpdateHandler previous_;
};

// Catches the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void windowIsAFrameNamedByItsTitle();
    void everyFocusableControlHasAName();
    void waveformDescriptionCarriesTheReadout();
    void linkIsFollowedThroughItsAction();
    void menuKeysOpenTheInputMenu_data();
    void menuKeysOpenTheInputMenu();
    void oneTabMovesOnFromTheLink();
};

void AccessibilityTest::windowIsAFrameNamedByItsTitle()
{
    test::WindowFixture f;
    QAccessibleInterface* window = accessible(f.form().window());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window); // a frame on AT-SPI
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("松果麦克风测试 录音机"));
    QAccessibleInterface* waveform = accessible(f.form().widget(kWaveform));
    QCOMPARE(waveform->role(), QAccessible::Graphic);
    QCOMPARE(waveform->text(QAccessible::Name), QStringLiteral("输入波形"));
}

// Buttons are named by their captions; the controls without one by the layout.
void AccessibilityTest::everyFocusableControlHasAName()
{
    test::WindowFixture f;
    const QHash<QString, QString> named{{"滑块条1", "滑块条"},
                                        {"组合框1", "声道"},
                                        {"组合框2", "采样率"},
                                        {"组合框3", "采样精度"},
                                        {"列表框1", "文件列表"},
                                        {"按钮1", "开始录音"},
                                        {"简单超文本框1", "松果软件官网 查看更多"}};
    int checked = 0;
    for (const ui::ControlSpec& spec : app::mainWindowControls()) {
        const QString name = QString::fromUtf8(spec.name);
        QWidget* widget = f.form().widget(name);
        if (!widget || widget->focusPolicy() == Qt::NoFocus)
            continue;
        const QString text = accessible(widget)->text(QAccessible::Name);
        QVERIFY2(!text.isEmpty(), qPrintable(name));
        if (named.contains(name))
            QCOMPARE(text, named.value(name));
        ++checked;
    }
    QCOMPARE(checked, 17); // every control with a tab stop in the layout
}

void AccessibilityTest::waveformDescriptionCarriesTheReadout()
{
    test::WindowFixture f;
    QWidget* waveform = f.form().widget(kWaveform);
    {
        // Nobody listens: nothing is renewed.
        const DescriptionChanges changes(waveform);
        f.feed(1500ms);
        QTest::qWait(1200);
        QCOMPARE(changes.count(), 0);
    }
    const DescriptionChanges changes(waveform);
    QAccessible::setActive(true);
    QElapsedTimer listened;
    listened.start();
    QTRY_VERIFY(accessible(waveform)->text(QAccessible::Description).contains(QStringLiteral("dBFS")));
    const QString description = accessible(waveform)->text(QAccessible::Description);
    QVERIFY2(description.contains(QStringLiteral("峰值：")) && description.contains(QStringLiteral("判断：")),
             qPrintable(description));
    // The same text as the tooltip.
    QCOMPARE(description.section(u'\n', 0, 1), app::levelReadoutText(*f.window).section(u'\n', 0, 1));
    for (int i = 0; i < 25; ++i) {
        f.feed(100ms);
        QTest::qWait(100);
    }
    QVERIFY2(changes.count() <= 1 + listened.elapsed() / 1000, qPrintable(QString::number(changes.count())));
    QAccessible::setActive(false);
}

void AccessibilityTest::linkIsFollowedThroughItsAction()
{
    test::WindowFixture f;
    const UrlCatcher catcher;
    QAccessibleInterface* link = accessible(f.form().widget(QStringLiteral("简单超文本框1")));
    QCOMPARE(link->role(), QAccessible::Link);
    QVERIFY(link->actionInterface());
    QVERIFY(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QString::fromUtf8(app::kWebSite))});
}

void AccessibilityTest::menuKeysOpenTheInputMenu_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QKeyCombination>("keys");
    for (const char* control : {"按钮1", "组合框1", "列表框1", "简单超文本框1"}) {
        QTest::addRow("Menu on %s", control) << QString::fromUtf8(control) << QKeyCombination(Qt::Key_Menu);
        QTest::addRow("Shift+F10 on %s", control)
            << QString::fromUtf8(control) << QKeyCombination(Qt::ShiftModifier, Qt::Key_F10);
    }
}

void AccessibilityTest::menuKeysOpenTheInputMenu()
{
    QFETCH(QString, focused);
    QFETCH(QKeyCombination, keys);
    test::WindowFixture f;
    QWidget* window = f.form().window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* control = f.form().widget(focused);
    control->setFocus();
    QCOMPARE(QApplication::focusWidget(), control);
    // Sound heard, and taken in by the display's ticks.
    f.feed(500ms);
    QTRY_VERIFY(app::inputVerdictText(*f.window) != QStringLiteral("无输入"));
    QTest::keyClick(control, keys.key(), keys.keyboardModifiers());
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = openMenu(f.canvas(kWaveform))));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("输入设备"));
    // The keyboard's menu starts on the input in use, named with its level
    // and the verdict, so that a screen reader says them at once.
    QAction* current = menu->activeAction();
    QVERIFY(current);
    QVERIFY(current->isChecked());
    const int child = static_cast<int>(menu->actions().indexOf(current));
    const QString name = accessible(menu)->child(child)->text(QAccessible::Name);
    QVERIFY2(
        QRegularExpression(QStringLiteral(" (−?[0-9]+|−∞) dBFS，(有信号|无声音|削波|无输入)$")).match(name).hasMatch(),
        qPrintable(name));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!openMenu(f.canvas(kWaveform)));
    QTRY_COMPARE(QApplication::focusWidget(), control);
}

void AccessibilityTest::oneTabMovesOnFromTheLink()
{
    test::WindowFixture f;
    QWidget* window = f.form().window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* link = f.form().widget(QStringLiteral("简单超文本框1"));
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != link);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), link);
    // Enter still follows it.
    const UrlCatcher catcher;
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QString::fromUtf8(app::kWebSite))});
}

SG_QTEST_MAIN(AccessibilityTest)

} // namespace accessibility_test

#include "AccessibilityTest.moc"
