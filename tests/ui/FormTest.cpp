// The toolkit layer: a form built from a small layout of its own, driven
// offscreen. Over 400 lines because every property of the toolkit layer is
// checked against the one small layout at the top of this file.
#include "platform/ui/Form.h"
#include "QtTestGroup.h"
#include "platform/ui/EventLoop.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <chrono>
#include <memory>
#include <utility>

namespace form_test {

using namespace sg::ui;

namespace {

// Pen and brush of the "paper" canvas. Both differ from its black background, so pixel checks can
// tell outline, fill and untouched pixels apart.
constexpr Colour kPen = kGreen;
constexpr Colour kBrush = kWhite;

std::vector<ControlSpec> testControls()
{
    // "see-through" starts at row 50 of the 60-row box, which is what containerClipsChild
    // measures. "recorder" has no flags and becomes a named place with no widget.
    return {
        {.name = "box",
         .kind = ControlKind::GroupBox,
         .left = 0,
         .top = 100,
         .width = 300,
         .height = 60,
         .flags = Visible},
        {.name = "button",
         .kind = ControlKind::Button,
         .container = "box",
         .left = 5,
         .top = 5,
         .width = 60,
         .height = 30,
         .flags = Visible | TabStop,
         .text = "press"},
        {.name = "label",
         .kind = ControlKind::Label,
         .container = "box",
         .left = 70,
         .top = 5,
         .width = 60,
         .height = 20,
         .flags = Visible,
         .text = "text"},
        {.name = "see-through",
         .kind = ControlKind::TransLabel,
         .container = "box",
         .left = 140,
         .top = 50,
         .width = 60,
         .height = 40,
         .flags = Visible,
         .text = "hidden below",
         .textColour = kRed},
        {.name = "list",
         .kind = ControlKind::ListBox,
         .container = "",
         .left = 320,
         .top = 0,
         .width = 120,
         .height = 90,
         .flags = Visible | TabStop,
         .textColour = kBlue,
         .backColour = kBlack},
        {.name = "timer", .kind = ControlKind::Timer},
        {.name = "paper",
         .kind = ControlKind::DrawPanel,
         .left = 0,
         .top = 0,
         .width = 100,
         .height = 96,
         .flags = Visible,
         .canvas = {.background = kBlack, .pen = kPen, .brush = kBrush}},
        {.name = "screen",
         .kind = ControlKind::DrawPanel,
         .left = 150,
         .top = 0,
         .width = 100,
         .height = 96,
         .flags = Visible,
         .canvas = {.background = kBlack, .pen = kBlack, .brush = kWhite}},
        {.name = "recorder",
         .kind = ControlKind::WaveRecord,
         .container = "box",
         .left = 7,
         .top = 8,
         .width = 16,
         .height = 16},
    };
}

// Each call builds a new 460 by 200 form. The window spec is static, while the controls are
// rebuilt every time.
std::unique_ptr<Form> makeForm()
{
    static const WindowSpec window{.title = "test", .outerWidth = 460, .outerHeight = 200};
    return std::make_unique<Form>(window, testControls());
}

// The rectangle of pixels of `canvas` that differ from black; empty if none.
QRect drawnArea(const Canvas& canvas)
{
    // QRect's |= grows the bounding rectangle, so holes inside it don't show. That is why
    // drawnCount is compared as well.
    QRect area;
    for (int y = 0; y < canvas.backBuffer().height(); ++y) {
        for (int x = 0; x < canvas.backBuffer().width(); ++x) {
            if (canvas.pixel(x, y) != kBlack)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Used with drawnArea, this proves a solid fill: a 10 by 5 area must also count 50 pixels.
int drawnCount(const Canvas& canvas)
{
    int count = 0;
    for (int y = 0; y < canvas.backBuffer().height(); ++y) {
        for (int x = 0; x < canvas.backBuffer().width(); ++x)
            count += canvas.pixel(x, y) != kBlack;
    }
    return count;
}

// How often a mouse handler ran, and the arguments of its last call.
struct Counter {
    int calls = 0;
    MouseArgs last;
};

} // namespace

// Each slot builds its own form with makeForm. Each _data slot supplies the rows for the slot of
// the same name.
class FormTest : public QObject {
    Q_OBJECT
private slots:
    void rectangleCoversExactly_data();
    void rectangleCoversExactly();
    void rectangleOutlineWithPenFillWithBrush();
    void lineLeavesOutEndPoint_data();
    void lineLeavesOutEndPoint();
    void copySurvivesCoverAndUncover();
    void timerPeriodRules_data();
    void timerPeriodRules();
    void fireTickRunsHandler();
    void listBoxOperations();
    void mouseEventsCarryClientPlaceAndKeys_data();
    void mouseEventsCarryClientPlaceAndKeys();
    void spacePressesFocusedButtonUnlessDisabled();
    void createdFiresBeforeShowing();
    void windowHeightKeepsPlaceAndWidth();
    void containerClipsChild();
    void componentsHaveNamesAndPlaces();
    void unknownNamesChangeNothing();
    void waitDispatchesUntilTimePassed();
    void eventsHeldByAWaitRunAfterTheWaitingHandler();
    void themedDrawingSwitchesStyle();
};

void FormTest::rectangleCoversExactly_data()
{
    QTest::addColumn<QRect>("corners"); // x1, y1 as left/top; x2, y2 as width/height fields
    QTest::addColumn<QRect>("covered");
    // drawRectangle(5, 80, 6, 72) is expected to put the y values in order and cover column 5,
    // rows 72 to 79: 1 by 8.
    QTest::newRow("corners put in order") << QRect(QPoint(5, 80), QPoint(6, 72)) << QRect(5, 72, 1, 8);
    QTest::newRow("right and bottom left out") << QRect(QPoint(10, 10), QPoint(20, 15)) << QRect(10, 10, 10, 5);
    QTest::newRow("zero width draws nothing") << QRect(QPoint(3, 3), QPoint(3, 9)) << QRect();
    // The rectangle -5..3 is clipped to 0..2 on both axes, leaving 3 by 3.
    QTest::newRow("clipped at the top left") << QRect(QPoint(-5, -5), QPoint(3, 3)) << QRect(0, 0, 3, 3);
    // The paper is 100 by 96, so 90..200 keeps columns 90 to 99 and rows 90 to 95: 10 by 6.
    QTest::newRow("clipped at the bottom right") << QRect(QPoint(90, 90), QPoint(200, 200)) << QRect(90, 90, 10, 6);
}

void FormTest::rectangleCoversExactly()
{
    QFETCH(QRect, corners);
    QFETCH(QRect, covered);
    auto form = makeForm();
    // The QRect only carries the four numbers: x2, y2 are its bottom-right point.
    form->canvas("paper")->drawRectangle(corners.left(), corners.top(), corners.right(), corners.bottom());
    QCOMPARE(drawnArea(*form->canvas("paper")), covered);
    // A count equal to the area proves every pixel in the rectangle is drawn, not just its
    // outline.
    QCOMPARE(drawnCount(*form->canvas("paper")), covered.width() * covered.height());
}

void FormTest::rectangleOutlineWithPenFillWithBrush()
{
    auto form = makeForm();
    form->canvas("paper")->drawRectangle(10, 10, 20, 15);
    const Canvas& paper = *form->canvas("paper");
    // Rectangle 10,10 to 20,15 covers columns 10 to 19 and rows 10 to 14. Its edge pixels take the
    // pen, inner ones the brush, and column 20 stays background.
    QCOMPARE(paper.pixel(10, 10), kPen);
    QCOMPARE(paper.pixel(19, 14), kPen);
    QCOMPARE(paper.pixel(15, 14), kPen);
    QCOMPARE(paper.pixel(11, 11), kBrush);
    QCOMPARE(paper.pixel(18, 13), kBrush);
    QCOMPARE(paper.pixel(20, 12), kBlack);
}

void FormTest::lineLeavesOutEndPoint_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<int>("pixels");
    // The right end is left out, so x = 2 to 5 gives 4 pixels.
    QTest::newRow("horizontal") << QLine(2, 2, 6, 2) << 4;
    QTest::newRow("vertical upwards") << QLine(8, 40, 8, 30) << 10;
    QTest::newRow("diagonal") << QLine(0, 0, 4, 4) << 4;
    // The line spans 20 columns and 5 rows, giving one pixel per column of the longer axis: 20.
    QTest::newRow("shallow") << QLine(10, 50, 30, 55) << 20;
    QTest::newRow("single point draws nothing") << QLine(5, 5, 5, 5) << 0;
    // Only x = 0 to 4 of the span from -10 to 5 lies on the canvas, so 5 pixels.
    QTest::newRow("from outside into the canvas") << QLine(-10, 20, 5, 20) << 5;
}

void FormTest::lineLeavesOutEndPoint()
{
    QFETCH(QLine, line);
    QFETCH(int, pixels);
    auto form = makeForm();
    form->canvas("paper")->drawLine(line.x1(), line.y1(), line.x2(), line.y2());
    const Canvas& paper = *form->canvas("paper");
    QCOMPARE(drawnCount(paper), pixels);
    QCOMPARE(paper.pixel(line.x2(), line.y2()), kBlack);
    // The start pixel is checked only when something was drawn and the start lies on the canvas.
    // The last row starts at x = -10.
    if (pixels > 0 && paper.backBuffer().valid(line.p1()))
        QCOMPARE(paper.pixel(line.x1(), line.y1()), kPen);
}

void FormTest::copySurvivesCoverAndUncover()
{
    auto form = makeForm();
    form->show();
    Canvas& paper = *form->canvas("paper");
    // Fills the whole paper and draws a line across row 50, so the copy has a picture that is not
    // uniform.
    paper.drawRectangle(0, 0, 100, 96);
    paper.drawLine(0, 50, 100, 50);
    form->canvas("screen")->drawRectangle(3, 3, 9, 9); // replaced by the copy
    paper.copyTo(*form->canvas("screen"));
    QCOMPARE(form->canvas("screen")->backBuffer(), form->canvas("paper")->backBuffer());

    // Cover the target with another widget, then take it away again.
    QWidget cover(form->window());
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::red));
    cover.setGeometry(form->widget("screen")->geometry());
    cover.show();
    // The point (160, 20) lies inside the "screen" panel placed at 150,0, so red there proves the
    // cover hides the canvas.
    QVERIFY(form->window()->grab().toImage().pixelColor(160, 20) == QColor(Qt::red));
    cover.hide();
    // After uncovering, the shown pixels must equal paper's buffer, so the copied picture was kept
    // rather than lost under the cover. The grab is converted to one pixel format before
    // comparing.
    const QImage shown = form->widget("screen")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, form->canvas("paper")->backBuffer());
}

void FormTest::timerPeriodRules_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("active");
    QTest::newRow("a period starts it") << 0 << 100 << 100 << true;
    QTest::newRow("zero stops it") << 100 << 0 << 0 << false;
    // A negative period reads back as 0 and leaves the timer stopped.
    QTest::newRow("negative is stored as zero") << 100 << -5 << 0 << false;
    QTest::newRow("a new value restarts it") << 100 << 250 << 250 << true;
    QTest::newRow("zero again stays stopped") << 0 << 0 << 0 << false;
}

void FormTest::timerPeriodRules()
{
    QFETCH(int, before);
    QFETCH(int, written);
    QFETCH(int, period);
    QFETCH(bool, active);
    auto form = makeForm();
    // Writing `before` first gives each row a known running or stopped starting state.
    form->setPeriod("timer", before);
    form->setPeriod("timer", written);
    QCOMPARE(form->period("timer"), period);
    QCOMPARE(form->timerActive("timer"), active);
    if (active) {
        // Restarted: a full period until the next tick.
        const auto* timer = form->findChild<QTimer*>("timer");
        QVERIFY(timer);
        // 50 ms of slack allows for time spent in the test between the write and this check.
        QVERIFY(timer->remainingTime() > period - 50);
    }
}

void FormTest::fireTickRunsHandler()
{
    auto form = makeForm();
    int ticks = 0;
    form->on("timer", Event::Tick, [&] { ++ticks; });
    // fireTick runs the Tick handler directly, without waiting for the timer.
    form->fireTick("timer");
    form->fireTick("timer");
    QCOMPARE(ticks, 2);

    // Writing the same period keeps the rhythm: the timer is not restarted.
    form->setPeriod("timer", 100000);
    const auto* timer = form->findChild<QTimer*>("timer");
    QTest::qWait(30);
    form->setPeriod("timer", 100000);
    // A restart would put the remaining time back near 100000. At most 99970 after 30 ms shows the
    // countdown kept going.
    QVERIFY(timer->remainingTime() <= 100000 - 30);
}

void FormTest::listBoxOperations()
{
    auto form = makeForm();
    QCOMPARE(form->itemCount("list"), 0);
    QCOMPARE(form->focusedItem("list"), -1);
    for (const char* path : {"/a/1.wav", "/a/2.wav", "/a/3.wav"})
        form->addItem("list", QString::fromUtf8(path));
    QCOMPARE(form->itemText("list", 1), QStringLiteral("/a/2.wav"));
    // Indices out of range on either side give an empty string.
    QCOMPARE(form->itemText("list", -1), QString());
    QCOMPARE(form->itemText("list", 3), QString());

    auto* list = static_cast<QListWidget*>(form->widget("list"));
    list->item(2)->setSelected(true);
    list->item(0)->setSelected(true);
    list->setCurrentRow(1, QItemSelectionModel::NoUpdate); // the caret, not selected
    // Indices come back in ascending order, though item 2 was selected first. The current row is
    // not included.
    QCOMPARE(form->selectedItems("list"), (std::vector<int>{0, 2}));
    QCOMPARE(form->focusedItem("list"), 1);

    // deleteItem returns false for indices outside 0 to count−1 and leaves the list as it was.
    QVERIFY(!form->deleteItem("list", 3));
    QVERIFY(!form->deleteItem("list", -1));
    QVERIFY(form->deleteItem("list", 0));
    QCOMPARE(form->itemCount("list"), 2);
    QCOMPARE(form->itemText("list", 0), QStringLiteral("/a/2.wav"));
    // Rows after the deleted one move up: the selected /a/3.wav goes from index 2 to 1.
    QCOMPARE(form->selectedItems("list"), (std::vector<int>{1}));
}

void FormTest::mouseEventsCarryClientPlaceAndKeys_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("keys");
    QTest::newRow("left pressed") << int(Event::LeftPressed) << int(Qt::NoModifier) << 0;
    // Keys add up as Ctrl 1, Shift 2, Alt 4: Shift with Alt gives 6, Ctrl with Shift gives 3.
    QTest::newRow("right pressed with Ctrl") << int(Event::RightPressed) << int(Qt::ControlModifier) << 1;
    QTest::newRow("left pressed with Shift and Alt")
        << int(Event::LeftPressed) << int(Qt::ShiftModifier | Qt::AltModifier) << 6;
    QTest::newRow("moved with Ctrl and Shift")
        << int(Event::MouseMoved) << int(Qt::ControlModifier | Qt::ShiftModifier) << 3;
    QTest::newRow("left released") << int(Event::LeftReleased) << int(Qt::NoModifier) << 0;
}

void FormTest::mouseEventsCarryClientPlaceAndKeys()
{
    QFETCH(int, event);
    QFETCH(int, modifiers);
    QFETCH(int, keys);
    auto form = makeForm();
    form->show();
    Counter counter;
    form->onMouse("list", Event(event), [&](const MouseArgs& args) {
        ++counter.calls;
        counter.last = args;
    });
    // Events go to the list's viewport, and the handler must report (17, 9) in that widget's
    // coordinates.
    QWidget* client = static_cast<QListWidget*>(form->widget("list"))->viewport();
    const QPoint at(17, 9);
    const auto keyboard = Qt::KeyboardModifiers(modifiers);
    switch (Event(event)) {
    case Event::LeftPressed: QTest::mousePress(client, Qt::LeftButton, keyboard, at); break;
    case Event::RightPressed: QTest::mousePress(client, Qt::RightButton, keyboard, at); break;
    // Only LeftReleased has a handler, so the press that must come first adds no call.
    case Event::LeftReleased:
        QTest::mousePress(client, Qt::LeftButton, keyboard, at);
        QTest::mouseRelease(client, Qt::LeftButton, keyboard, at);
        break;
    default: {
        // The move event is built by hand so it carries the keyboard modifiers with no button
        // held.
        QMouseEvent move(QEvent::MouseMove, at, client->mapToGlobal(at), Qt::NoButton, Qt::NoButton, keyboard);
        QApplication::sendEvent(client, &move);
    }
    }
    QCOMPARE(counter.calls, 1);
    QCOMPARE(counter.last.x, at.x());
    QCOMPARE(counter.last.y, at.y());
    QCOMPARE(counter.last.keys, keys);
}

void FormTest::spacePressesFocusedButtonUnlessDisabled()
{
    auto form = makeForm();
    int clicks = 0;
    form->on("button", Event::Clicked, [&] { ++clicks; });
    form->show();
    QWidget* button = form->widget("button");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
    QTest::keyClick(button, Qt::Key_Return); // Enter presses nothing
    QCOMPARE(clicks, 1);
    // A disabled button takes no mouse click; enabling it again lets clicks through.
    form->setDisabled("button", true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    form->setDisabled("button", false);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
}

void FormTest::createdFiresBeforeShowing()
{
    auto form = makeForm();
    bool shownAtCreation = true;
    // shownAtCreation starts as true, so the check passes only if the handler ran and saw a hidden
    // window.
    form->onCreated([&] { shownAtCreation = form->window()->isVisible(); });
    form->show();
    QVERIFY(!shownAtCreation);
    QVERIFY(form->window()->isVisible());
}

void FormTest::windowHeightKeepsPlaceAndWidth()
{
    auto form = makeForm();
    form->show();
    QCOMPARE(form->windowWidth(), 460);
    QCOMPARE(form->windowHeight(), 200);
    const int left = form->windowLeft();
    const int top = form->windowTop();
    // 291 differs from 200, so the checks show the height changed while width, left and top
    // stayed.
    form->setWindowHeight(291);
    QCOMPARE(form->windowHeight(), 291);
    QCOMPARE(form->windowWidth(), 460);
    QCOMPARE(form->windowLeft(), left);
    QCOMPARE(form->windowTop(), top);
}

void FormTest::containerClipsChild()
{
    auto form = makeForm();
    form->show();
    // 40 rows high at row 50 of a 60-row box: only its top 10 rows show.
    QCOMPARE(form->widget("see-through")->visibleRegion().boundingRect(), QRect(0, 0, 60, 10));
    form->setCaption("see-through", "changed");
    QCOMPARE(form->caption("see-through"), QStringLiteral("changed"));
    // The see-through label paints no background of its own.
    QVERIFY(!form->widget("see-through")->autoFillBackground());
}

void FormTest::componentsHaveNamesAndPlaces()
{
    auto form = makeForm();
    QVERIFY(form->contains("recorder"));
    // "recorder" is known by name and has a place, but has no widget.
    QVERIFY(form->widget("recorder") == nullptr);
    QCOMPARE(form->place("recorder"), QPoint(7, 8));
}

void FormTest::unknownNamesChangeNothing()
{
    auto form = makeForm();
    // Each call must log exactly this warning and return an empty string, for an unknown name or
    // an unsupported property.
    QTest::ignoreMessage(QtWarningMsg, "Form: no control named nothing");
    QCOMPARE(form->caption("nothing"), QString());
    QTest::ignoreMessage(QtWarningMsg, "Form: list does not support caption");
    QCOMPARE(form->caption("list"), QString());
    QTest::ignoreMessage(QtWarningMsg, "Form: button does not support items");
    QCOMPARE(form->itemText("button", 0), QString());
}

void FormTest::waitDispatchesUntilTimePassed()
{
    bool dispatched = false;
    QTimer::singleShot(0, [&] { dispatched = true; });
    waitDispatching(0);
    waitDispatching(-5);
    // A zero or negative wait returns at once: the zero-delay timer queued above has not run yet.
    QVERIFY(!dispatched);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    waitDispatching(40);
    QVERIFY(dispatched);
    // A 40 ms wait runs queued events and lasts at least the time asked for.
    QVERIFY(Clock::now() - start >= std::chrono::milliseconds(40));
}

// A handler that waits on something outside the program is not re-entered:
// the click, the timer's ticks and the close that arrive meanwhile run once
// it has returned, in the order they came; the ticks come as one.
void FormTest::eventsHeldByAWaitRunAfterTheWaitingHandler()
{
    auto form = makeForm();
    form->show();
    QStringList log;
    bool waited = false;
    form->on("button", Event::Clicked, [&] {
        log << "click";
        // Only the first click waits. The second click, queued for 20 ms, passes straight through.
        if (!std::exchange(waited, true))
            (void)waitHoldingHandlers([] { return false; }, 400);
        log << "click done";
    });
    form->on("timer", Event::Tick, [&] { log << "tick"; });
    form->onClosing([&] {
        log << "closing";
        // Stopping the timer here is why no tick follows the close.
        form->setPeriod("timer", 0);
    });
    auto* button = qobject_cast<QPushButton*>(form->widget("button"));
    form->setPeriod("timer", 100); // ticks at 100, 200, 300 ms
    QTimer::singleShot(20, [&] { button->click(); });
    // The close at 150 ms falls inside the wait, so it is held like the click and ticks.
    QTimer::singleShot(150, [&] { form->window()->close(); });
    button->click();
    // click() runs its handler synchronously, so the wait is over here but the held events have
    // not run yet.
    QCOMPARE(log, QStringList({"click", "click done"}));
    QVERIFY(form->window()->isVisible());
    // The ticks that fell due during the wait arrive as a single tick, after the held click and
    // before the close.
    QTRY_COMPARE(log, QStringList({"click", "click done", "click", "click done", "tick", "closing"}));
    QVERIFY(!form->window()->isVisible());
    QTest::qWait(250);
    // 250 ms more add nothing, so the stopped timer sends no late ticks.
    QCOMPARE(log.size(), 6);
}

void FormTest::themedDrawingSwitchesStyle()
{
    // The starting style is kept to show that turning themed drawing off restores it.
    const QString start = QApplication::style()->name();
    setThemedDrawing(1);
    // Compared in lower case, so any capitalisation of "fusion" passes.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    setThemedDrawing(0);
    QCOMPARE(QApplication::style()->name(), start);
}

SG_QTEST_MAIN(FormTest)

} // namespace form_test

#include "FormTest.moc"
