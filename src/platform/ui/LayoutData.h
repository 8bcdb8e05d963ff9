#pragma once

#include "platform/ui/Colour.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

namespace sg::ui {

// What a control is. The first group has a surface (a widget); the second
// group are components without one: the form only records their names and
// places; the objects that do the work belong to the program.
enum class ControlKind {
    Button,
    Label,
    TransLabel, // label that paints no background of its own
    GroupBox,
    ShapeBox, // plain rectangle outline that holds other controls
    ComboBox,
    ListBox,
    SliderBar,
    DrawPanel,  // canvas with a persistent back buffer
    SimpleHtml, // one hypertext link
    Timer,
    WaveRecord,
    WaveInForm,
    MediaPlay,
    SysVolume,
    AudioConvert,
};

// True for kinds that are widgets (everything but timers and components).
bool hasSurface(ControlKind kind);

// A text of the layout as the user reads it: in the user's language when
// `context` is given and a translator knows the text, else as written.
QString shownText(const char* context, const char* text);

// Creation flags of a control.
enum ControlFlag : std::uint32_t {
    Visible = 1u << 0,
    Disabled = 1u << 1,
    TabStop = 1u << 2,
    ArrowPointer = 1u << 3, // the window's own arrow pointer
    HandPointer = 1u << 4,  // the system's pointing hand
    SunkenEdge = 1u << 5,   // labels: a sunken client edge
    CentredText = 1u << 6,  // labels: centred instead of left-aligned
};

struct ComboItem {
    const char* text; // UTF-8
    int value;
};

struct SliderSettings {
    int minimum = 1;
    int maximum = 100;
    int position = 1;
    int pageStep = 5;
    int lineStep = 1;
};

// Pen, brush and background of a canvas; the pen is solid and 1 pixel wide
// and replaces the pixels it covers.
struct CanvasStyle {
    Colour background = kBlack;
    Colour pen = kBlack;
    Colour brush = kWhite;
};

// One control of the layout. Places count from the client area of the
// container; an empty container means the window itself.
struct ControlSpec {
    const char* name = ""; // UTF-8, unique within the form
    ControlKind kind = ControlKind::Label;
    const char* container = "";
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::uint32_t flags = 0;
    // Caption, group box title or link text (UTF-8), in the layout's
    // language; the form shows it translated (WindowSpec::textContext).
    const char* text = "";
    Colour textColour = kBlack;
    Colour backColour = kDefaultColour;
    int period = 0;                 // Timer: milliseconds, 0 = stopped
    std::vector<ComboItem> items{}; // ComboBox
    SliderSettings slider{};        // SliderBar
    CanvasStyle canvas{};           // DrawPanel
    const char* target = "";        // SimpleHtml: the link's address
    // What a screen reader calls a control without a caption of its own (UTF-8).
    const char* accessibleName = "";
};

// The top-level window. Its outer size includes the window manager's frame.
struct WindowSpec {
    const char* title = ""; // UTF-8
    // The translation context of the title and of every text, item and
    // accessible name of the controls; empty: they are shown as written.
    const char* textContext = "";
    int outerWidth = 0;
    int outerHeight = 0;
    QString iconResource{};         // e.g. ":/songguo/icon.png"
    QString arrowPointerResource{}; // 32 x 32 image for ArrowPointer controls
    QPoint arrowHotSpot{0, 0};
};

} // namespace sg::ui
