/*
 * Sorts control kinds into those with a widget and those without, and turns layout texts into the
 * strings that are shown.
 */
#include "platform/ui/LayoutData.h"

#include <QCoreApplication>

namespace sg::ui {

bool hasSurface(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Timer:
    case ControlKind::WaveRecord:
    case ControlKind::WaveInForm:
    case ControlKind::MediaPlay:
    case ControlKind::SysVolume:
    case ControlKind::AudioConvert: return false;
    default: return true;
    }
}

QString shownText(const char* context, const char* text)
{
    // An empty context skips translation, and the text is decoded as UTF-8.
    return *context ? QCoreApplication::translate(context, text) : QString::fromUtf8(text);
}

} // namespace sg::ui
