#pragma once

#include "platform/audio/PcmFormat.h"

namespace sg::app {

// 录音1's monitoring capture: 1 channel, 8000 samples per second, 8 bits.
inline constexpr audio::PcmFormat kMonitoringCaptureFormat{1, 8000, 8};

} // namespace sg::app
