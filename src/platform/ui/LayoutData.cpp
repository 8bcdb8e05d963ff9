#include "platform/ui/LayoutData.h"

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

} // namespace sg::ui
