#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutData.h"

#include <QCursor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QListWidget;

namespace sg::ui {

class FormWindow;

// Events a control raises to its handler. The window's own "created" event
// has a registration of its own (Form::onCreated).
enum class Event {
    Clicked,           // Button: pressed by mouse, or by Space while focused
    Tick,              // Timer: its period elapsed
    ItemDoubleClicked, // ListBox: double-click on an item
    LeftPressed,       // mouse events: MouseArgs filled
    RightPressed,
    MouseMoved,
    LeftReleased,
    DoubleClicked,
};
inline constexpr std::size_t kEventCount = 8;

// Key state bits of MouseArgs::keys.
enum MouseKey : int { CtrlKey = 1, ShiftKey = 2, AltKey = 4 };

// The arguments of a mouse event: the pointer in the client area of the
// control that received it, each as an unsigned 16-bit value, and the keys
// held down. All zero for the other events.
struct MouseArgs {
    int x = 0;
    int y = 0;
    int keys = 0;
};

using Handler = std::function<void()>;
using MouseHandler = std::function<void(const MouseArgs&)>;

// The main window and its control tree, built from layout data, with the
// operations the program's handlers use. Controls are addressed by their
// layout names. Asking for a name the layout does not have, or for an
// operation the control's kind does not support, writes a warning and
// changes nothing (reads give 0, false or empty text).
//
// Components (WaveRecord, WaveInForm, MediaPlay, SysVolume, AudioConvert)
// have names and places only; the objects that do their work belong to the
// program, which must stop them before the form goes.
class Form : public QObject {
    Q_OBJECT
public:
    // Creates the window (not shown), centred on the primary screen, and the
    // controls in table order; moves each into its container and shows those
    // flagged visible. Timers with a period start now.
    Form(const WindowSpec& window, const std::vector<ControlSpec>& controls);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Fires the created event, shows the window and, once the window manager
    // has framed it, sizes the client area so the outer size is exact.
    void show();

    // --- events -----------------------------------------------------------
    void onCreated(Handler handler);
    // Runs before the window closes (Esc, close button, Alt+F4, close()).
    void onClosing(Handler handler);
    void on(const QString& name, Event event, Handler handler);
    void onMouse(const QString& name, Event event, MouseHandler handler);

    // --- properties ---------------------------------------------------------
    QString caption(const QString& name) const;
    void setCaption(const QString& name, const QString& text);
    void setVisible(const QString& name, bool visible);
    void setDisabled(const QString& name, bool disabled);
    int left(const QString& name) const; // in the container's client area
    int top(const QString& name) const;
    int width(const QString& name) const; // outer size
    int height(const QString& name) const;
    void move(const QString& name, int left, int top);      // size stays
    void setBackColour(const QString& name, Colour colour); // Label

    // The window: title, outer place and size, outer height (place and width stay).
    QString title() const;
    void setTitle(const QString& title);
    int windowLeft() const;
    int windowTop() const;
    int windowWidth() const;
    int windowHeight() const;
    void setWindowHeight(int outerHeight);

    // --- timers ---------------------------------------------------------------
    // A negative period is stored as 0; writing the current value changes
    // nothing; a new value restarts the timer (next tick a full period
    // later) or, for 0, stops it.
    void setPeriod(const QString& name, int milliseconds);
    int period(const QString& name) const;
    bool timerActive(const QString& name) const;
    // Runs the tick handler now, as if the period had elapsed (for tests
    // and for handlers that call another timer's routine).
    void fireTick(const QString& name);

    // --- canvases ---------------------------------------------------------------
    // The canvas's own operations draw (clear, line, rectangle, copy).
    Canvas* canvas(const QString& name) const;

    // --- list boxes -------------------------------------------------------------
    void addItem(const QString& name, const QString& text);
    std::vector<int> selectedItems(const QString& name) const; // ascending
    int focusedItem(const QString& name) const;                // -1 when none
    QString itemText(const QString& name, int index) const;    // empty when invalid
    bool deleteItem(const QString& name, int index);
    int itemCount(const QString& name) const;

    // --- direct access (tests, and what the operations above do not cover) ----
    QWidget* window() const;
    QWidget* widget(const QString& name) const; // null for components and timers
    bool contains(const QString& name) const;
    const ControlSpec* spec(const QString& name) const;
    QPoint place(const QString& name) const; // also for components and timers

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        ControlSpec spec;
        QPoint place;
        QPointer<QWidget> widget;
        QTimer* timer = nullptr; // child of the form
        int period = 0;
        std::array<MouseHandler, kEventCount> handlers{};
    };

    Control* find(const QString& name) const;
    Control* findKind(const QString& name, std::initializer_list<ControlKind> kinds, const char* operation) const;
    QListWidget* listBox(const QString& name, const char* operation) const;
    void buildControls(const std::vector<ControlSpec>& controls);
    void connectSignals(Control& control);
    void raise(Control& control, Event event, const MouseArgs& args = {});
    void fitOuterSize();
    QMargins frameMargins() const;

    WindowSpec windowSpec_;
    int outerHeight_; // as last asked for; the client height follows from the frame
    QCursor arrowPointer_;
    std::unique_ptr<FormWindow> window_;
    std::vector<std::unique_ptr<Control>> controls_; // table order
    QHash<QString, Control*> byName_;
    QHash<QObject*, Control*> byMouseTarget_;
    Handler created_;
};

} // namespace sg::ui
