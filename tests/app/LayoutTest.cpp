// The main window built from its layout table, offscreen: every control as
// the table gives it, and the behaviour of the window as a whole.
#include "app/Layout.h"
#include "QtTestGroup.h"

#include "platform/ui/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QTest>

namespace layout_test {

using namespace sg;
using ui::ControlKind;

namespace {

// The table holds its names, captions and items as UTF-8 C strings, so every comparison with a Qt
// string goes through this decode first.
QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Gives the Qt class that a widget of each kind must inherit; Label and TransLabel share QLabel
// and are told apart later by whether the label fills its own background. Kinds not listed fall to
// the default and give nullptr.
const char* widgetClass(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Button: return "QPushButton";
    case ControlKind::Label:
    case ControlKind::TransLabel: return "QLabel";
    case ControlKind::GroupBox: return "QGroupBox";
    case ControlKind::ShapeBox: return "sg::ui::ShapeBox";
    case ControlKind::ComboBox: return "QComboBox";
    case ControlKind::ListBox: return "QListWidget";
    case ControlKind::SliderBar: return "QSlider";
    case ControlKind::DrawPanel: return "sg::ui::Canvas";
    case ControlKind::SimpleHtml: return "sg::ui::LinkLabel";
    default: return nullptr;
    }
}

// Runs after the caller's inherits() check has passed, since a failed QVERIFY there returns first,
// so each static_cast below meets a widget of the class it names.
void checkKindSettings(const ui::ControlSpec& spec, QWidget& widget)
{
    const QPalette& palette = widget.palette();
    switch (spec.kind) {
    case ControlKind::Button: QCOMPARE(static_cast<QPushButton&>(widget).text(), utf8(spec.text)); break;
    case ControlKind::Label:
    case ControlKind::TransLabel: {
        auto& label = static_cast<QLabel&>(widget);
        QCOMPARE(label.text(), utf8(spec.text));
        QCOMPARE(label.wordWrap(), false);
        QCOMPARE(palette.color(QPalette::WindowText), ui::toQColor(spec.textColour));
        // Only a plain Label paints its own background; a TransLabel leaves autoFill off and shows
        // its parent through, so its back colour is not checked.
        const bool ownBackground = spec.kind == ControlKind::Label;
        QCOMPARE(label.autoFillBackground(), ownBackground);
        if (ownBackground)
            QCOMPARE(palette.color(QPalette::Window), ui::toQColor(spec.backColour));
        // The horizontal part follows CentredText and the vertical part is always centred: with
        // CentredText set the label must read AlignHCenter | AlignVCenter, without it AlignLeft |
        // AlignVCenter.
        QCOMPARE(label.alignment(),
                 ((spec.flags & ui::CentredText) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        QCOMPARE(label.frameShape() != QFrame::NoFrame, bool(spec.flags & ui::SunkenEdge));
        break;
    }
    case ControlKind::GroupBox: QCOMPARE(static_cast<QGroupBox&>(widget).title(), utf8(spec.text)); break;
    case ControlKind::ComboBox: {
        auto& combo = static_cast<QComboBox&>(widget);
        QVERIFY(!combo.isEditable());
        // A combo box starts with its items loaded but none chosen, so the current index is -1
        // even when the table gives it items.
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.count(), int(spec.items.size()));
        for (int i = 0; i < combo.count(); ++i) {
            QCOMPARE(combo.itemText(i), utf8(spec.items[i].text));
            // Each item carries the table's numeric value as its user data, read back as an int.
            QCOMPARE(combo.itemData(i).toInt(), spec.items[i].value);
        }
        QCOMPARE(palette.color(QPalette::Text), ui::toQColor(spec.textColour));
        QCOMPARE(palette.color(QPalette::Base), ui::toQColor(spec.backColour));
        break;
    }
    case ControlKind::ListBox: {
        auto& list = static_cast<QListWidget&>(widget);
        QCOMPARE(list.count(), 0);
        // A list box starts empty, unsorted and frameless, and allows extended selection.
        QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list.frameShape(), QFrame::NoFrame);
        QCOMPARE(list.isSortingEnabled(), false);
        QCOMPARE(palette.color(QPalette::Text), ui::toQColor(spec.textColour));
        QCOMPARE(palette.color(QPalette::Base), ui::toQColor(spec.backColour));
        break;
    }
    case ControlKind::SliderBar: {
        auto& slider = static_cast<QSlider&>(widget);
        QCOMPARE(slider.orientation(), Qt::Horizontal);
        QCOMPARE(slider.tickPosition(), QSlider::TicksBelow);
        QCOMPARE(slider.minimum(), spec.slider.minimum);
        QCOMPARE(slider.maximum(), spec.slider.maximum);
        QCOMPARE(slider.value(), spec.slider.position);
        QCOMPARE(slider.pageStep(), spec.slider.pageStep);
        QCOMPARE(slider.singleStep(), spec.slider.lineStep);
        break;
    }
    case ControlKind::DrawPanel: {
        auto& canvas = static_cast<ui::Canvas&>(widget);
        // The back buffer has exactly the table's size, and both the first and last pixel hold the
        // background. For a 490 by 152 canvas these are pixel (0, 0) and pixel (489, 151), so the
        // buffer starts filled from corner to corner.
        QCOMPARE(canvas.backBuffer().size(), QSize(spec.width, spec.height));
        QCOMPARE(canvas.pixel(0, 0), spec.canvas.background);
        QCOMPARE(canvas.pixel(spec.width - 1, spec.height - 1), spec.canvas.background);
        break;
    }
    case ControlKind::SimpleHtml: {
        auto& link = static_cast<ui::LinkLabel&>(widget);
        QCOMPARE(link.linkText(), utf8(spec.text));
        QCOMPARE(link.target(), utf8(spec.target));
        break;
    }
    default: break;
    }
}

// The Tab key pressed until `target` has the focus; false after `limit` presses.
bool tabTo(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int limit = 100)
{
    // Each Tab goes to whichever widget holds the focus now, not to the target. The limit stops a
    // target outside the tab chain from looping forever; it then gives false after 100 presses.
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    return QApplication::focusWidget() == target;
}

} // namespace

// Each slot works on a form built afresh in init() and destroyed in cleanup(), so a test that
// closes the window or changes a caption leaves nothing behind for the next one.
class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tableHasFiftyControls();
    void controlIsBuiltAsTheTableSays_data();
    void controlIsBuiltAsTheTableSays();
    void onlyTheTopStripIsInsideTheWindow();
    void placesReadBack();
    void windowIsCentredWithItsOuterSize();
    void windowHeightKeepsPlaceAndWidth();
    void escapeClosesTheWindow();
    void comboBoxKeys_data();
    void comboBoxKeys();
    void tabReachesOffscreenButtonAndSpacePressesIt();
    void enterDoesNotMoveTheFocus();
    void transparentLabelIsClippedByItsGroupBox();

private:
    std::unique_ptr<ui::Form> form_;
};

void LayoutTest::init()
{
    form_ = app::createMainForm();
}

void LayoutTest::cleanup()
{
    form_.reset();
}

void LayoutTest::tableHasFiftyControls()
{
    const auto& controls = app::mainWindowControls();
    // The table must hold 50 entries, and the set of their names must also reach 50, which proves
    // that no two controls share a name.
    QCOMPARE(controls.size(), 50u);
    QSet<QString> names;
    for (const auto& spec : controls)
        names.insert(utf8(spec.name));
    QCOMPARE(names.size(), 50);
    QCOMPARE(form_->title(), QStringLiteral("松果麦克风测试 录音机"));
    QVERIFY(!form_->window()->windowIcon().isNull());
    QVERIFY(form_->window()->windowIcon().availableSizes().contains(QSize(48, 48)));
}

void LayoutTest::controlIsBuiltAsTheTableSays_data()
{
    QTest::addColumn<int>("row");
    const auto& controls = app::mainWindowControls();
    for (int row = 0; row < int(controls.size()); ++row)
        QTest::newRow(controls[row].name) << row;
}

void LayoutTest::controlIsBuiltAsTheTableSays()
{
    QFETCH(int, row);
    const ui::ControlSpec& spec = app::mainWindowControls()[row];
    const QString name = utf8(spec.name);
    QVERIFY(form_->contains(name));
    // Place and size are read back through the form for every control, including those with no
    // widget, before the widget is looked at.
    QCOMPARE(form_->place(name), QPoint(spec.left, spec.top));
    QCOMPARE(form_->width(name), spec.width);
    QCOMPARE(form_->height(name), spec.height);

    QWidget* widget = form_->widget(name);
    // Kinds without a surface, such as timers, must have no widget; a timer is checked for its
    // period instead.
    if (!ui::hasSurface(spec.kind)) {
        QVERIFY(widget == nullptr);
        if (spec.kind == ControlKind::Timer)
            QCOMPARE(form_->period(name), spec.period);
        return;
    }
    QVERIFY(widget);
    QVERIFY(widget->inherits(widgetClass(spec.kind)));
    // An empty container string, tested through its first character, means the control sits
    // directly on the window; otherwise its parent is the named container's widget.
    QWidget* container = *spec.container ? form_->widget(utf8(spec.container)) : form_->window();
    QCOMPARE(widget->parentWidget(), container);
    QCOMPARE(widget->geometry(), QRect(spec.left, spec.top, spec.width, spec.height));
    // isHidden() is used because the form is never shown here; isVisible() would be false for
    // every widget whatever its flags.
    QCOMPARE(!widget->isHidden(), bool(spec.flags & ui::Visible));
    QCOMPARE(widget->isEnabled(), !(spec.flags & ui::Disabled));
    QCOMPARE(widget->focusPolicy(), (spec.flags & ui::TabStop) ? Qt::StrongFocus : Qt::NoFocus);
    if (spec.flags & ui::ArrowPointer) {
        // ArrowPointer means a custom 32 by 32 bitmap cursor with its hot spot at (9, 5). Without
        // it the cursor is the pointing hand for HandPointer, or else the standard arrow.
        QCOMPARE(widget->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(widget->cursor().hotSpot(), QPoint(9, 5));
        QCOMPARE(widget->cursor().pixmap().size(), QSize(32, 32));
    } else {
        QCOMPARE(widget->cursor().shape(), (spec.flags & ui::HandPointer) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    checkKindSettings(spec, *widget);
}

void LayoutTest::onlyTheTopStripIsInsideTheWindow()
{
    // What can be seen: the canvas across the top and the group box with its
    // three buttons, the link and a strip of the transparent label.
    const QSet<QString> seen = {"画板1", "分组框3", "按钮1", "按钮4", "按钮6", "简单超文本框1", "透明标签2"};
    form_->show();
    const QRect client = form_->window()->rect();
    for (const auto& spec : app::mainWindowControls()) {
        const QString name = utf8(spec.name);
        const QWidget* widget = form_->widget(name);
        // Widgets without a surface, and those hidden in the table, are skipped. Only visible
        // controls are tested against the window's client area.
        if (!widget || !widget->isVisibleTo(form_->window()))
            continue;
        // Mapping to window coordinates takes account of nested parents, so a button inside a
        // group box is placed by its position on the window rather than in its box.
        const QRect onWindow(widget->mapTo(form_->window(), QPoint(0, 0)), widget->size());
        QVERIFY2(onWindow.intersects(client) == seen.contains(name), qPrintable(name));
    }
}

void LayoutTest::placesReadBack()
{
    // Fixed figures from the table read back through the form. A negative top, as with 音频转换2 at
    // -32, is kept as it stands.
    QCOMPARE(form_->top("按钮2"), 204);
    QCOMPARE(form_->top("列表框1"), 75);
    QCOMPARE(form_->height("列表框1"), 216);
    QCOMPARE(form_->width("画板"), 490);
    QCOMPARE(form_->height("画板"), 152);
    QCOMPARE(form_->left("音频转换2"), 208);
    QCOMPARE(form_->top("音频转换2"), -32);
}

void LayoutTest::windowIsCentredWithItsOuterSize()
{
    form_->show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(form_->windowWidth(), 495);
    QCOMPARE(form_->windowHeight(), 253);
    // Centred with integer division: on a 1920 by 1080 screen the window goes to left (1920 - 495)
    // / 2 = 712 and top (1080 - 253) / 2 = 413.
    QCOMPARE(form_->windowLeft(), (screen.width() - 495) / 2);
    QCOMPARE(form_->windowTop(), (screen.height() - 253) / 2);
    // Not resizable: the client size is fixed.
    QCOMPARE(form_->window()->minimumSize(), form_->window()->maximumSize());
    QVERIFY(form_->window()->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(form_->window()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void LayoutTest::windowHeightKeepsPlaceAndWidth()
{
    form_->show();
    const QRect before = form_->window()->frameGeometry();
    // Setting the height moves neither edge and keeps the width. The later 250 checks that the
    // window can be made smaller as well as larger.
    form_->setWindowHeight(291);
    QCOMPARE(form_->windowHeight(), 291);
    QCOMPARE(form_->windowWidth(), before.width());
    QCOMPARE(form_->windowLeft(), before.left());
    QCOMPARE(form_->windowTop(), before.top());
    form_->setWindowHeight(250);
    QCOMPARE(form_->windowHeight(), 250);
}

void LayoutTest::escapeClosesTheWindow()
{
    form_->show();
    // The key is only sent once the window is exposed, so that the Escape reaches a live window.
    QVERIFY(QTest::qWaitForWindowExposed(form_->window()));
    form_->widget("按钮1")->setFocus();
    QTest::keyClick(form_->widget("按钮1"), Qt::Key_Escape);
    QVERIFY(!form_->window()->isVisible());
}

void LayoutTest::comboBoxKeys_data()
{
    QTest::addColumn<QString>("combo");
    QTest::newRow("组合框1") << "组合框1";
    QTest::newRow("组合框2") << "组合框2";
    QTest::newRow("组合框3") << "组合框3";
}

// Space on a focused combo box opens nothing; F4 and Alt+Down open its
// drop-down, and Esc then closes the drop-down only, never the window.
void LayoutTest::comboBoxKeys()
{
    QFETCH(QString, combo);
    form_->show();
    // Tab and key events need the window to be active first. The focus then reaches the box by
    // tabbing from 按钮1, as a user's keyboard would bring it there.
    form_->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_->window()));
    form_->widget("按钮1")->setFocus();
    auto* box = qobject_cast<QComboBox*>(form_->widget(combo));
    QVERIFY(box);
    QVERIFY(tabTo(box));

    // Space must leave the drop-down shut.
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!box->view()->isVisible());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } openers[] = {{Qt::Key_F4, Qt::NoModifier}, {Qt::Key_Down, Qt::AltModifier}};
    for (const auto& opener : openers) {
        QTest::keyClick(box, opener.key, opener.modifiers);
        QTRY_VERIFY(box->view()->isVisible());
        // Escape goes to the widget that has the focus, which is the open drop-down's list, not
        // the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());
        QVERIFY(form_->window()->isVisible());
    }
    // With no drop-down open, a later Esc closes the window. The offscreen
    // platform leaves the hidden list as the active window, so only the run
    // on the X display (app_layout_display_tests) checks this step.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // The window manager gives the focus back to the window a moment after
    // the list goes, and a key pressed before that may still go to the list:
    // the window must close on an Esc once the list has gone.
    for (int tries = 0; tries < 5 && form_->window()->isVisible(); ++tries) {
        QTest::qWait(50);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QVERIFY(!form_->window()->isVisible());
}

void LayoutTest::tabReachesOffscreenButtonAndSpacePressesIt()
{
    int clicks = 0;
    // The form's event hook counts clicks, so a press that fires no click is caught.
    form_->on("按钮2", ui::Event::Clicked, [&] { ++clicks; });
    form_->show();
    form_->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_->window()));
    form_->widget("按钮1")->setFocus();

    QWidget* button = form_->widget("按钮2");
    // 按钮2 lies outside the visible top strip yet is still on the tab chain, so Tab must reach it
    // and Space must press it exactly once.
    QVERIFY(tabTo(button));
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
    // And back again with Shift+Tab.
    QVERIFY(tabTo(form_->widget("按钮1"), Qt::ShiftModifier));
}

void LayoutTest::enterDoesNotMoveTheFocus()
{
    int clicks = 0;
    form_->on("按钮1", ui::Event::Clicked, [&] { ++clicks; });
    form_->show();
    form_->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_->window()));
    QWidget* button = form_->widget("按钮1");
    button->setFocus();
    // Neither Return nor Enter may click the focused button or pass the focus on.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(clicks, 0);
}

void LayoutTest::transparentLabelIsClippedByItsGroupBox()
{
    form_->show();
    QWidget* label = form_->widget("透明标签2");
    // Rows 51 to 90 of a 56-row group box: its top 5 rows show, its text line does not.
    QCOMPARE(label->visibleRegion().boundingRect(), QRect(0, 0, 96, 5));
    // Changing the caption neither moves nor resizes the label, so the clipped strip stays the
    // same five rows.
    form_->setCaption("透明标签2", "正在录音");
    QCOMPARE(form_->caption("透明标签2"), QStringLiteral("正在录音"));
    QCOMPARE(label->visibleRegion().boundingRect(), QRect(0, 0, 96, 5));
}

SG_QTEST_MAIN(LayoutTest)

} // namespace layout_test

#include "LayoutTest.moc"
