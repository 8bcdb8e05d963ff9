// The secondary panel of the recorder window, offscreen, on the simulated
// input: the record/pause/continue state machine with its titles, stop, the
// display buttons, the height toggle, the list box with its delete label, and
// the about box. One file, over 400 lines: the panel's state machine is one
// table, and its rows share the fixture and helpers at the top.
#include "PanelActions.h"
#include "QtTestGroup.h"
#include "WindowFixture.h"

#include "platform/shell/MediaPlay.h"
#include "platform/shell/MessageBox.h"
#include "platform/ui/Colour.h"
#include "record/WaveRecord.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <optional>

namespace panel_test {

using namespace sg;
using test::doubleClick;

namespace {

const QString kTitle = QStringLiteral("木舟录音机");
const QString kRecording = QStringLiteral("．．．．．正在录制");
const QString kPaused = QStringLiteral("．．．．．录制暂停");
const QString kStopped = QStringLiteral("．．．．．录制停止");
constexpr int kUntouchedPeriod = 250; // a period no panel handler sets

// Sends a real left press and release through QTest at the widget's centre, so the button's click
// handling runs as it would for a user.
void click(ui::Form& form, const char* button)
{
    QTest::mouseClick(form.widget(button), Qt::LeftButton);
}

// True only when all three display buttons are disabled; a split state logs a warning and returns
// false, so a row that expects them disabled fails.
bool displayButtonsDisabled(ui::Form& form)
{
    const bool play = !form.widget("按钮播放")->isEnabled();
    const bool previous = !form.widget("按钮上一曲")->isEnabled();
    const bool next = !form.widget("按钮下一曲")->isEnabled();
    if (play != previous || play != next)
        qWarning("the three display buttons disagree");
    return play && previous && next;
}

// Puts all three buttons into one known state before an action, so a later displayButtonsDisabled
// check shows whether the action changed them.
void setDisplayButtonsDisabled(ui::Form& form, bool disabled)
{
    for (const char* button : {"按钮播放", "按钮上一曲", "按钮下一曲"})
        form.setDisabled(QString::fromUtf8(button), disabled);
}

// The cast is static: the widget named 列表框1 is taken to be a QListWidget without a check.
QListWidget& fileList(ui::Form& form)
{
    return *static_cast<QListWidget*>(form.widget("列表框1"));
}

// Builds a move event with no button held and delivers it with sendEvent, so the hover handling
// has run before this returns; `at` is in the widget's coordinates and the global position is
// mapped from it.
void moveMouse(QWidget& widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

void writeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("take");
}

// How the simulated input is broken for a row, if at all.
void breakDevice(audio::SimulatedWaveIn& input, const QString& fault)
{
    // Any other fault value, as in the rows without a fault, leaves the simulated input working.
    if (fault == "no device")
        input.setDeviceCount(0);
    else if (fault == "open refused")
        input.setRefuseOpen(true);
}

} // namespace

class PanelTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function and every data row, so each row
    // starts on a new hidden window with an unbroken input.
    void init() { window_.emplace(test::WindowOptions{.show = false}); }
    void cleanup() { window_.reset(); }

    void recordButton_data();
    void recordButton();
    void recordPauseContinueStopByClicks();
    void monitoringRestartKeepsThePanelTake_data();
    void monitoringRestartKeepsThePanelTake();
    void stopButton_data();
    void stopButton();
    void displayButtons_data();
    void displayButtons();
    void heightToggle();
    void deleteLabelFollowsTheMouse();
    void deleteRemovesTheFocusedItems();
    void deleteWithoutFocusRemovesNothing();
    void emptyListDeleteAndDoubleClickDoNothing();
    void doubleClickOpensTheFocusedItem();
    void aboutBox();

private:
    ui::Form& form() { return window_->form(); }
    app::RecorderWindow& window() { return *window_->window; }

    // Optional so cleanup can destroy the fixture and init can build the next one; form() and
    // window() dereference it and are valid only between the two.
    std::optional<test::WindowFixture> window_;
};

void PanelTest::recordButton_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("clicksBefore"); // 0: the click records, 1: it pauses, 2: it continues
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("newCaption");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("displayDisabled");
    QTest::addColumn<bool>("recording");
    // recording is whether the recorder runs; panelRecording is whether the window counts a panel
    // take as in progress. The fault rows show the two can differ from the title and caption.
    QTest::addColumn<bool>("panelRecording");

    const int untouched = kUntouchedPeriod;
    // clang-format off
    QTest::newRow("record")             << "" << 0 << kTitle + kRecording << "暂停" << 100 << true << true << true;
    // One click records, the second pauses: the title shows paused, the caption offers 继续, the
    // timer stops at 0, and both the recorder and the panel take keep going.
    QTest::newRow("pause")              << "" << 1 << kTitle + kPaused << "继续" << 0 << false << true << true;
    QTest::newRow("continue")           << "" << 2 << kTitle + kRecording << "暂停" << 100 << false << true << true;
    // With no device before the first click, the click still shows the recording title, caption
    // and 100 ms timer, but neither the recorder nor the panel take runs.
    QTest::newRow("record, no device")  << "no device" << 0 << kTitle + kRecording << "暂停" << 100 << true << false << false;
    // One click records on a working input; the device then breaks, and the pausing click shows
    // the stopped title, keeps the caption 暂停 and leaves the timer at 250. Nothing is recording
    // afterwards.
    QTest::newRow("pause, no device")   << "no device" << 1 << kTitle + kStopped << "暂停" << untouched << false << false << false;
    // Record and pause run on a working input; continuing on the broken one shows recording again
    // while nothing records.
    QTest::newRow("continue, no device") << "no device" << 2 << kTitle + kRecording << "暂停" << 100 << false << false << false;
    QTest::newRow("record, open refused") << "open refused" << 0 << kTitle + kRecording << "暂停" << 100 << true << false << false;
    QTest::newRow("pause, open refused")  << "open refused" << 1 << kTitle + kStopped << "暂停" << untouched << false << false << false;
    QTest::newRow("continue, open refused") << "open refused" << 2 << kTitle + kRecording << "暂停" << 100 << false << false << false;
    // clang-format on
}

void PanelTest::recordButton()
{
    QFETCH(QString, fault);
    QFETCH(int, clicksBefore);
    QFETCH(QString, title);
    QFETCH(QString, newCaption);
    QFETCH(int, period);
    QFETCH(bool, displayDisabled);
    QFETCH(bool, recording);
    QFETCH(bool, panelRecording);

    // These clicks run before breakDevice below, so the fault only affects the click under test.
    for (int i = 0; i < clicksBefore; ++i)
        click(form(), "按钮录音");
    // Marks that show what this click touches.
    setDisplayButtonsDisabled(form(), false);
    form().setPeriod("时钟1", kUntouchedPeriod);
    breakDevice(window_->input, fault);
    // Called after setPeriod, so a period of 250 in the result proves this click did not touch
    // 时钟1.
    click(form(), "按钮录音");

    QCOMPARE(form().title(), title);
    QCOMPARE(form().caption("按钮录音"), newCaption);
    QCOMPARE(form().period("时钟1"), period);
    QCOMPARE(displayButtonsDisabled(form()), displayDisabled);
    record::WaveRecord& recorder = window().recorder();
    QCOMPARE(recorder.IsRecording(), recording);
    QCOMPARE(window().state().panelTakeInProgress(), panelRecording);
    // Every click asks for the panel's format first.
    QCOMPARE(recorder.Channels(), 2);
    QCOMPARE(recorder.SamplesPerSec(), 44100);
    QCOMPARE(recorder.BitsPerSample(), 16);
}

// Runs the whole state machine on one window. The stop step expects the title prefix to change
// from kTitle to 录音机 and the caption to return to 录音.
void PanelTest::recordPauseContinueStopByClicks()
{
    record::WaveRecord& recorder = window().recorder();
    const struct {
        const char* button;
        QString title;
        QString caption;
        int period;
        bool panelRecording;
    } steps[] = {
        {"按钮录音", kTitle + kRecording, "暂停", 100, true},
        {"按钮录音", kTitle + kPaused, "继续", 0, true},
        {"按钮录音", kTitle + kRecording, "暂停", 100, true},
        {"按钮停止", "录音机" + kStopped, "录音", 0, false},
    };
    // Each step is checked right after its click, so a wrong intermediate state fails at that step
    // rather than at the end.
    for (const auto& step : steps) {
        click(form(), step.button);
        QCOMPARE(form().title(), step.title);
        QCOMPARE(form().caption("按钮录音"), step.caption);
        QCOMPARE(form().period("时钟1"), step.period);
        QCOMPARE(window().state().panelTakeInProgress(), step.panelRecording);
    }
    QVERIFY(!recorder.IsRecording());
    // The first click disables the display buttons, as in the "record" row; the stop must enable
    // them again.
    QVERIFY(!displayButtonsDisabled(form()));
}

void PanelTest::monitoringRestartKeepsThePanelTake_data()
{
    QTest::addColumn<int>("recordClicks");
    QTest::newRow("recording") << 1;
    QTest::newRow("paused") << 2;
}

void PanelTest::monitoringRestartKeepsThePanelTake()
{
    QFETCH(int, recordClicks);
    record::WaveRecord& recorder = window().recorder();
    for (int i = 0; i < recordClicks; ++i)
        click(form(), "按钮录音");
    // Read before the tick, whether it is 暂停 or 继续, to show that the tick leaves it unchanged.
    const QString caption = form().caption("按钮录音");

    // Past the 60 ticks after which monitoring would restart.
    window().monitoring().setRestartCounter(60);
    form().fireTick("时钟4");
    // A running or paused panel take holds off the restart. The recorder keeps the panel's
    // 2-channel 44100 Hz format, and the counter goes on past 60 instead of starting over.
    QVERIFY(recorder.IsRecording());
    QCOMPARE(recorder.SamplesPerSec(), 44100);
    QCOMPARE(recorder.Channels(), 2);
    QCOMPARE(form().caption("按钮录音"), caption);
    QVERIFY(window().monitoring().restartCounter() > 60);

    // Once stopped, the next tick restarts monitoring.
    click(form(), "按钮停止");
    form().fireTick("时钟4");
    // With the take stopped, the same tick sets the counter back to 1.
    QCOMPARE(window().monitoring().restartCounter(), 1);
}

void PanelTest::stopButton_data()
{
    QTest::addColumn<int>("recordClicks"); // 按钮录音 clicks before 按钮停止
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("period");

    // Stopping with nothing recording leaves the plain title, with no stopped status, and leaves
    // the timer at its marked 250.
    QTest::newRow("not recording") << 0 << "录音机" << kUntouchedPeriod;
    QTest::newRow("recording") << 1 << "录音机" + kStopped << 0;
    QTest::newRow("paused") << 2 << "录音机" + kStopped << 0;
}

void PanelTest::stopButton()
{
    QFETCH(int, recordClicks);
    QFETCH(QString, title);
    QFETCH(int, period);

    for (int i = 0; i < recordClicks; ++i)
        click(form(), "按钮录音");
    // Marks that show whether stop touched caption, timer and buttons.
    if (recordClicks == 0) {
        form().setCaption("按钮录音", "暂停");
        form().setDisabled("按钮播放", true);
        form().setDisabled("按钮上一曲", true);
        form().setDisabled("按钮下一曲", true);
    }
    form().setPeriod("时钟1", kUntouchedPeriod);
    click(form(), "按钮停止");

    QCOMPARE(form().title(), title);
    QCOMPARE(form().period("时钟1"), period);
    QVERIFY(!window().recorder().IsRecording());
    QVERIFY(!window().state().panelTakeInProgress());
    // In the idle row, the marked caption 暂停 and the disabled buttons must survive, which shows
    // that stop touched neither. After a take, stop resets them to 录音 and enabled.
    if (recordClicks == 0) {
        QCOMPARE(form().caption("按钮录音"), QStringLiteral("暂停"));
        QVERIFY(displayButtonsDisabled(form()));
    } else {
        QCOMPARE(form().caption("按钮录音"), QStringLiteral("录音"));
        QVERIFY(!displayButtonsDisabled(form()));
    }
}

void PanelTest::displayButtons_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("recording");

    // Play starts the recorder with the 100 ms timer. With no device the timer is still set but
    // nothing records, and previous and next stop everything with the timer at 0.
    QTest::newRow("play") << ""
                          << "按钮播放" << 100 << true;
    QTest::newRow("play, no device") << "no device"
                                     << "按钮播放" << 100 << false;
    QTest::newRow("previous stops the display") << ""
                                                << "按钮上一曲" << 0 << false;
    QTest::newRow("next stops the display") << ""
                                            << "按钮下一曲" << 0 << false;
}

void PanelTest::displayButtons()
{
    QFETCH(QString, fault);
    QFETCH(QString, button);
    QFETCH(int, period);
    QFETCH(bool, recording);

    breakDevice(window_->input, fault);
    form().setPeriod("时钟1", kUntouchedPeriod);
    // Read before the click: none of the display buttons may change the title or start a panel
    // take.
    const QString title = form().title();
    QTest::mouseClick(form().widget(button), Qt::LeftButton);
    QCOMPARE(form().period("时钟1"), period);
    QCOMPARE(window().recorder().IsRecording(), recording);
    QCOMPARE(form().title(), title);
    QVERIFY(!window().state().panelTakeInProgress());
}

void PanelTest::heightToggle()
{
    form().window()->show();
    const int width = form().windowWidth();
    const struct {
        int height;
        const char* caption;
    } clicks[] = {{291, "↑"}, {250, "↓"}, {291, "↑"}};
    for (const auto& expected : clicks) {
        click(form(), "按钮2");
        QCOMPARE(form().windowHeight(), expected.height);
        QCOMPARE(form().caption("按钮2"), QString::fromUtf8(expected.caption));
        QCOMPARE(form().windowWidth(), width);
    }
    // The caption only shows what the next click does.
    form().setCaption("按钮2", "其他");
    click(form(), "按钮2");
    // After the third click the height is 291, so this click goes to 250 and writes ↓ over 其他. The
    // toggle follows the height, not the caption.
    QCOMPARE(form().windowHeight(), 250);
    QCOMPARE(form().caption("按钮2"), QStringLiteral("↓"));
}

void PanelTest::deleteLabelFollowsTheMouse()
{
    form().window()->show();
    QWidget* label = form().widget("标签8");
    QWidget* listArea = fileList(form()).viewport();
    const QSize size = label->size();

    // A left press keeps the delete label hidden; only a right press shows it.
    QTest::mousePress(listArea, Qt::LeftButton, {}, QPoint(30, 40));
    QVERIFY(label->isHidden());
    QTest::mousePress(listArea, Qt::RightButton, {}, QPoint(10, 20));
    QVERIFY(!label->isHidden());
    // The form's stored left and top must agree with the widget's real position, and the label
    // keeps its size.
    QCOMPARE(QPoint(form().left("标签8"), form().top("标签8")), QPoint(10, 200));
    QCOMPARE(label->pos(), QPoint(10, 200));
    QCOMPARE(label->size(), size);

    moveMouse(*label, QPoint(5, 5));
    // Hovering the label turns its background to this colour; both checks tie it to the RGB triple
    // and to the form's colour value.
    QCOMPARE(label->palette().color(QPalette::Window), QColor(0, 96, 192));
    QCOMPARE(label->palette().color(QPalette::Window), ui::toQColor(0x00C06000u));
    moveMouse(*listArea, QPoint(50, 50));
    // Moving back over the list restores the default colour.
    QCOMPARE(label->palette().color(QPalette::Window), ui::toQColor(ui::kDefaultColour));
}

void PanelTest::deleteRemovesTheFocusedItems()
{
    QTemporaryDir files;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        writeFile(files.filePath(name));
    // A directory with a .wav name checks that deleting a directory's item leaves the directory
    // itself on disk.
    QVERIFY(QDir().mkdir(files.filePath("folder.wav")));
    const QStringList items = {files.filePath("a.wav"), files.filePath("folder.wav"), files.filePath("b.wav"),
                               files.filePath("c.wav")};
    for (const QString& item : items)
        form().addItem("列表框1", item);

    // The folder and c are selected, the focus is on b: b goes for good, then
    // the focus moves up to the folder, whose item goes while it stays on
    // disk. c, selected but never focused, stays.
    QListWidget& list = fileList(form());
    list.item(1)->setSelected(true);
    list.item(3)->setSelected(true);
    // NoUpdate moves the focus to b without selecting it, so the selection stays rows 1 and 3, as
    // checked next.
    list.setCurrentRow(2, QItemSelectionModel::NoUpdate);
    QCOMPARE(form().selectedItems("列表框1"), (std::vector<int>{1, 3}));

    // A left release on the delete label runs the delete.
    QTest::mouseRelease(form().widget("标签8"), Qt::LeftButton, {}, QPoint(5, 5));

    // After the deletes, only a (row 0) and c (row 3) remain, in their old order.
    QCOMPARE(form().itemCount("列表框1"), 2);
    QCOMPARE(form().itemText("列表框1", 0), items[0]);
    QCOMPARE(form().itemText("列表框1", 1), items[3]);
    QVERIFY(QFileInfo(files.filePath("a.wav")).isFile());
    QVERIFY(QFileInfo(files.filePath("folder.wav")).isDir());
    QVERIFY(!QFileInfo::exists(files.filePath("b.wav")));
    QVERIFY(QFileInfo(files.filePath("c.wav")).isFile());
}

void PanelTest::deleteWithoutFocusRemovesNothing()
{
    QTemporaryDir files;
    writeFile(files.filePath("a.wav"));
    form().addItem("列表框1", files.filePath("a.wav"));
    form().addItem("列表框1", files.filePath("missing.wav"));
    QListWidget& list = fileList(form());
    // Clears the focus first; item 0 is selected afterwards, so a row is selected while no row has
    // the focus.
    list.setCurrentRow(-1);
    list.item(0)->setSelected(true);
    QCOMPARE(form().focusedItem("列表框1"), -1);

    // With a selection but no focused row, the delete removes no item and deletes no file.
    QTest::mouseRelease(form().widget("标签8"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(form().itemCount("列表框1"), 2);
    QVERIFY(QFileInfo(files.filePath("a.wav")).isFile());

    // A path that names nothing still leaves the list.
    list.setCurrentRow(1);
    QTest::mouseRelease(form().widget("标签8"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(form().itemCount("列表框1"), 1);
    QCOMPARE(form().itemText("列表框1", 0), files.filePath("a.wav"));
    QVERIFY(QFileInfo(files.filePath("a.wav")).isFile());
}

void PanelTest::emptyListDeleteAndDoubleClickDoNothing()
{
    form().window()->show();
    QListWidget& list = fileList(form());
    QTest::mouseRelease(form().widget("标签8"), Qt::LeftButton, {}, QPoint(5, 5));
    // A double-click on empty list area with no items must not open anything.
    doubleClick(*list.viewport(), QPoint(20, 10));
    // A double-click the list reports without a valid focused item.
    emit list.itemDoubleClicked(nullptr);
    QCOMPARE(form().itemCount("列表框1"), 0);
    QVERIFY(!window().mediaPlayer().IsOpen());
}

void PanelTest::doubleClickOpensTheFocusedItem()
{
    const QString tone = window_->homeFile("tone.wav");
    QVERIFY(test::writeToneWav(tone, 0.2));
    form().window()->show();
    // The first item names no file: a double-click gives it the focus but leaves the player
    // closed. The second item opens and names the tone.
    form().addItem("列表框1", window_->homeFile("missing.wav"));
    form().addItem("列表框1", tone);
    QListWidget& list = fileList(form());

    doubleClick(*list.viewport(), list.visualItemRect(list.item(0)).center());
    QCOMPARE(form().focusedItem("列表框1"), 0);
    QVERIFY(!window().mediaPlayer().IsOpen());

    doubleClick(*list.viewport(), list.visualItemRect(list.item(1)).center());
    QCOMPARE(form().focusedItem("列表框1"), 1);
    QVERIFY(window().mediaPlayer().IsOpen());
    QCOMPARE(window().mediaPlayer().FileName(), tone);
}

void PanelTest::aboutBox()
{
    form().window()->show();
    std::vector<shell::MessageBoxRequest> shown;
    // The previous hook is kept so it can be put back; the new hook appends to the local vector
    // `shown`.
    const shell::MessageBoxHook previous =
        shell::setMessageBoxHook([&shown](const shell::MessageBoxRequest& request) { shown.push_back(request); });
    QWidget* panel = form().widget("分组框2");
    // A place of the group box that no control covers.
    std::optional<QPoint> bare;
    // Scans the group box in 4-pixel steps from y = 20 and x = 4, and stops at the first point
    // with no child control, so the double-click reaches the group box itself.
    for (int y = 20; y < panel->height() && !bare; y += 4) {
        for (int x = 4; x < panel->width() && !bare; x += 4) {
            if (!panel->childAt(x, y))
                bare = QPoint(x, y);
        }
    }
    QVERIFY(bare.has_value());
    doubleClick(*panel, *bare);
    // Put back before any comparison, since the hook refers to `shown`, which goes out of scope
    // when this function returns.
    shell::setMessageBoxHook(previous);

    // The press, release, double-click and release sequence must show exactly one about box, with
    // no icon.
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown[0].text, QStringLiteral("欢迎使用石榴论坛专用录音软件"));
    QCOMPARE(shown[0].title, QStringLiteral("bbs.example.org"));
    QCOMPARE(shown[0].icon, shell::MessageIcon::none);
}

SG_QTEST_MAIN(PanelTest)

} // namespace panel_test

#include "PanelTest.moc"
