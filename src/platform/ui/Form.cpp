/*
 * Builds a window of controls from a table of ControlSpecs and lets callers attach handlers to
 * named controls. Each control lives in a heap Control owned by controls_. byName_ finds a control
 * by name, and byMouseTarget_ finds it by the object whose events the form filters. Timer ticks,
 * button clicks, list double clicks and filtered mouse messages all go through raise, which runs
 * the control's handler for that Event now or, while handlers are held, later through raiseOrHold.
 * show runs the created handler, shows the window, waits for it to be exposed, then resizes it so
 * the frame has the spec's outer size.
 */
#include "platform/ui/Form.h"

#include "platform/ui/Controls.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/FormWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace sg::ui {

namespace {

std::size_t slot(Event event)
{
    // The Event's value is the index of its handler in Control::handlers.
    return static_cast<std::size_t>(event);
}

int keyState(Qt::KeyboardModifiers modifiers)
{
    // Qt's modifiers become the CtrlKey, ShiftKey and AltKey bits; other modifiers are dropped.
    int keys = 0;
    if (modifiers & Qt::ControlModifier)
        keys |= CtrlKey;
    if (modifiers & Qt::ShiftModifier)
        keys |= ShiftKey;
    if (modifiers & Qt::AltModifier)
        keys |= AltKey;
    return keys;
}

MouseArgs mouseArgs(const QMouseEvent& event)
{
    // Coordinates are those of the filtered object (a list box's viewport for lists), narrowed to
    // 16 bits each.
    const QPoint position = event.position().toPoint();
    return {static_cast<std::uint16_t>(position.x()), static_cast<std::uint16_t>(position.y()),
            keyState(event.modifiers())};
}

// The mouse event a Qt mouse message stands for, if any. The event is a
// QMouseEvent only for the mouse types: it is cast once the type says so.
std::optional<Event> mouseEvent(const QEvent& event)
{
    const auto button = [&event] { return static_cast<const QMouseEvent&>(event).button(); };
    switch (event.type()) {
    // Of the presses only left and right count; releases and double clicks count only for the left
    // button; moves count with any button or none.
    case QEvent::MouseButtonPress:
        if (button() == Qt::LeftButton)
            return Event::LeftPressed;
        if (button() == Qt::RightButton)
            return Event::RightPressed;
        return std::nullopt;
    case QEvent::MouseButtonRelease:
        return button() == Qt::LeftButton ? std::optional(Event::LeftReleased) : std::nullopt;
    case QEvent::MouseMove: return Event::MouseMoved;
    case QEvent::MouseButtonDblClick:
        return button() == Qt::LeftButton ? std::optional(Event::DoubleClicked) : std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

Form::Form(const WindowSpec& window, const std::vector<ControlSpec>& controls)
    : windowSpec_(window), outerHeight_(window.outerHeight), window_(std::make_unique<FormWindow>())
{
    if (!windowSpec_.arrowPointerResource.isEmpty())
        arrowPointer_ = QCursor(QPixmap(windowSpec_.arrowPointerResource), windowSpec_.arrowHotSpot.x(),
                                windowSpec_.arrowHotSpot.y());
    window_->setWindowTitle(shownText(windowSpec_.textContext, windowSpec_.title));
    if (!windowSpec_.iconResource.isEmpty())
        window_->setWindowIcon(QIcon(windowSpec_.iconResource));
    // Until a window manager frames the window, outer and client size agree.
    window_->setFixedSize(windowSpec_.outerWidth, windowSpec_.outerHeight);
    // Centred on the primary screen: a 400 by 300 window on a 1920 by 1080 screen at (0, 0) goes
    // to (760, 390).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window_->move(area.x() + (area.width() - windowSpec_.outerWidth) / 2,
                      area.y() + (area.height() - windowSpec_.outerHeight) / 2);
    }
    buildControls(controls);
}

Form::~Form()
{
    // The map is emptied before the widgets go, so events the filter sees while the window's
    // children are destroyed find no Control.
    byMouseTarget_.clear();
    window_.reset();
}

void Form::buildControls(const std::vector<ControlSpec>& specs)
{
    // Every control first as a child of the window, in table order ...
    for (const ControlSpec& spec : specs) {
        // Each Control is heap-allocated, so the references that connectSignals captures stay
        // valid as controls_ grows.
        auto control = std::make_unique<Control>();
        control->spec = spec;
        control->place = QPoint(spec.left, spec.top);
        control->widget = createControlWidget(spec, windowSpec_.textContext, arrowPointer_, window_.get());
        if (control->widget)
            control->widget->move(control->place);
        if (spec.kind == ControlKind::Timer) {
            control->timer = new QTimer(this);
            control->timer->setObjectName(QString::fromUtf8(spec.name));
            control->timer->setTimerType(Qt::PreciseTimer);
        }
        const QString name = QString::fromUtf8(spec.name);
        // With a duplicate name both controls are built, but lookup by name finds only the first.
        if (byName_.contains(name))
            qWarning("Form: the control name %s appears twice; the first one is addressed", qUtf8Printable(name));
        else
            byName_.insert(name, control.get());
        connectSignals(*control);
        controls_.push_back(std::move(control));
    }
    // ... then moved into its container, keeping its place numbers ...
    for (const auto& control : controls_) {
        // Containers are resolved only now, once every name is registered, so a container may come
        // after its children in the table.
        const QString container = QString::fromUtf8(control->spec.container);
        if (!control->widget || container.isEmpty())
            continue;
        const Control* parent = find(container);
        if (!parent || !parent->widget) {
            qWarning("Form: %s has no container %s; it stays in the window", control->spec.name,
                     qUtf8Printable(container));
            continue;
        }
        // Reparenting keeps the position numbers, which are now read relative to the container.
        control->widget->setParent(parent->widget);
        control->widget->move(control->place);
    }
    // ... then shown or hidden by its flag. Timers run from their period.
    for (const auto& control : controls_) {
        // Visibility is set last because setParent hides a widget that changes parent.
        if (control->widget)
            control->widget->setVisible(control->spec.flags & Visible);
        if (control->timer)
            setPeriod(QString::fromUtf8(control->spec.name), control->spec.period);
    }
}

void Form::connectSignals(Control& control)
{
    // Each connection captures the Control by reference, with the form as context, so the
    // connections end with the form.
    if (control.timer)
        connect(control.timer, &QTimer::timeout, this, [this, &control] { raise(control, Event::Tick); });
    QWidget* widget = control.widget;
    if (!widget)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        connect(button, &QAbstractButton::clicked, this, [this, &control] { raise(control, Event::Clicked); });
    QObject* mouseTarget = widget;
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, &control] { raise(control, Event::ItemDoubleClicked); });
        // A list's mouse messages arrive at its viewport, so the filter watches the viewport.
        mouseTarget = list->viewport(); // the list's client area
    }
    mouseTarget->installEventFilter(this);
    byMouseTarget_.insert(mouseTarget, &control);
}

void Form::show()
{
    if (created_) {
        // The handler is copied before it runs, so it may replace itself through onCreated.
        const Handler handler = created_;
        handler();
    }
    window_->show();
    // The frame is known once the window manager has mapped the window.
    QElapsedTimer waited;
    waited.start();
    // A window closed meanwhile (a stop signal) is never exposed.
    while (window_->isVisible() && window_->windowHandle() && !window_->windowHandle()->isExposed() &&
           waited.elapsed() < 2000) {
        // Events are processed every 2 ms, for at most 2 s, while the window is visible but not
        // yet exposed; fitOuterSize runs afterwards either way.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    fitOuterSize();
}

QMargins Form::frameMargins() const
{
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    // Frame minus client on each side. A frame from (100, 70) to (509, 409) around a client from
    // (104, 100) to (505, 405) gives left 4, top 30, right 4, bottom 4.
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void Form::fitOuterSize()
{
    const QMargins margins = frameMargins();
    // The client gets what the outer size leaves after the frame, never below 0. An outer size of
    // 400 by 300 with margins 4, 30, 4, 4 gives a client of 392 by 266.
    window_->setFixedSize(std::max(0, windowSpec_.outerWidth - margins.left() - margins.right()),
                          std::max(0, outerHeight_ - margins.top() - margins.bottom()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Moving a top-level widget places its frame, so the outer rectangle is centred.
        window_->move(area.x() + (area.width() - windowSpec_.outerWidth) / 2,
                      area.y() + (area.height() - windowSpec_.outerHeight) / 2);
    }
}

// --- events ------------------------------------------------------------------

void Form::onCreated(Handler handler)
{
    created_ = std::move(handler);
}

void Form::onClosing(Handler handler)
{
    window_->setCloseHandler(std::move(handler));
}

void Form::on(const QString& name, Event event, Handler handler)
{
    if (!handler) {
        onMouse(name, event, nullptr);
        return;
    }
    // Plain handlers are wrapped to ignore the mouse arguments, so every event uses one slot type;
    // a null handler clears the slot.
    onMouse(name, event, [handler = std::move(handler)](const MouseArgs&) { handler(); });
}

void Form::onMouse(const QString& name, Event event, MouseHandler handler)
{
    Control* control = find(name);
    // find has already warned about an unknown name; nothing is set.
    if (!control)
        return;
    if (event == Event::MouseMoved && control->widget) {
        // Moves without a button held reach a widget only when it tracks them.
        control->widget->setMouseTracking(true);
        if (auto* list = qobject_cast<QListWidget*>(control->widget.data()))
            list->viewport()->setMouseTracking(true);
    }
    control->handlers[slot(event)] = std::move(handler);
}

void Form::raise(Control& control, Event event, const MouseArgs& args)
{
    // Events for an empty slot are dropped here, before any queuing.
    if (!control.handlers[slot(event)])
        return;
    // A handler that waits on something outside the program must not be
    // re-entered by another one: the event runs after it (see raiseOrHold).
    // A timer's held ticks come as one.
    const void* coalesceKey = event == Event::Tick ? &control : nullptr;
    raiseOrHold(
        [form = QPointer<Form>(this), &control, event, args] {
            if (!form)
                return;
            // A copy: the handler may replace itself while it runs.
            const MouseHandler handler = control.handlers[slot(event)];
            // The slot is read when the event runs, so a handler cleared while the event was held
            // is skipped.
            if (handler)
                handler(args);
        },
        coalesceKey);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    const auto target = byMouseTarget_.constFind(watched);
    if (target == byMouseTarget_.constEnd())
        return false;
    if (const std::optional<Event> kind = mouseEvent(*event))
        raise(**target, *kind, mouseArgs(static_cast<const QMouseEvent&>(*event)));
    // Always false: the widget still gets the message, so clicks, selection and tracking work as
    // usual.
    return false;
}

// --- lookup -----------------------------------------------------------------------

Form::Control* Form::find(const QString& name) const
{
    Control* control = byName_.value(name, nullptr);
    // Every lookup of a missing name warns; contains checks without warning.
    if (!control)
        qWarning("Form: no control named %s", qUtf8Printable(name));
    return control;
}

Form::Control* Form::findKind(const QString& name, std::initializer_list<ControlKind> kinds,
                              const char* operation) const
{
    Control* control = find(name);
    if (!control)
        return nullptr;
    // The kind must be one of those listed, and a kind that has a surface must also have got its
    // widget.
    if (std::find(kinds.begin(), kinds.end(), control->spec.kind) == kinds.end() ||
        (hasSurface(control->spec.kind) && !control->widget)) {
        qWarning("Form: %s does not support %s", qUtf8Printable(name), operation);
        return nullptr;
    }
    return control;
}

QListWidget* Form::listBox(const QString& name, const char* operation) const
{
    const Control* control = findKind(name, {ControlKind::ListBox}, operation);
    // The cast holds because createListBox builds every ListBox control as a QListWidget.
    return control ? static_cast<QListWidget*>(control->widget.data()) : nullptr;
}

QWidget* Form::window() const
{
    return window_.get();
}

QWidget* Form::widget(const QString& name) const
{
    const Control* control = find(name);
    return control ? control->widget.data() : nullptr;
}

bool Form::contains(const QString& name) const
{
    return byName_.contains(name);
}

const ControlSpec* Form::spec(const QString& name) const
{
    const Control* control = find(name);
    return control ? &control->spec : nullptr;
}

QPoint Form::place(const QString& name) const
{
    const Control* control = find(name);
    if (!control)
        return {};
    // A built widget answers with its position in its parent (the window or its container); a
    // control without a widget answers with the table's place.
    return control->widget ? control->widget->pos() : control->place;
}

} // namespace sg::ui
