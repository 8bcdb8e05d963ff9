#pragma once

#include <QString>

namespace sg::app {

class RecorderWindow;

// Each routine registers the handlers of one part of the window.
void installMonitoring(RecorderWindow& window);   // created, 时钟1, 时钟4
void installRecording(RecorderWindow& window);    // 按钮1, 按钮3, 时钟2, 时钟3
void installPlayback(RecorderWindow& window);     // 按钮4, 按钮5, 按钮6
void installPanel(RecorderWindow& window);        // the panel in 分组框2
void installInputMenu(RecorderWindow& window);    // right click on 画板1
void installLevelReadout(RecorderWindow& window); // the tooltip of 画板1
void installClosing(RecorderWindow& window);      // close, stop signals, session end
// What a mixer calls each stream of the window, by its purpose.
void nameStreams(RecorderWindow& window);

// A 按钮1 take that runs is stopped and saved exactly as its stop click
// would, unless it never got a frame (then it is dropped); nothing happens
// otherwise. For the window's closing.
void finishButtonTake(RecorderWindow& window);
// Takes that a killed instance left in the spool folder become the next
// numbered recordings; a message box names them.
void recoverLeftTakes(RecorderWindow& window);

// How often the waveform and the level are drawn while sound comes in.
inline constexpr int kDisplayPeriodMs = 100;

// Redraws the input on 画板 and copies it onto 画板1.
void refreshWaveform(RecorderWindow& window);
// What each tick of 时钟1 does: the waveform and the level readout.
void drawInput(RecorderWindow& window);
// Feeds the tooltip's level figures from the level monitor's latest block
// and shows them anew while the tooltip is up; on every display tick, and on
// every 时钟4 tick while the picture rests (after a take), since the
// level monitor still listens then.
void updateLevelReadout(RecorderWindow& window);
// The tooltip of 画板1 as it reads now.
QString levelReadoutText(RecorderWindow& window);
// Its verdict on the input in use, over the last second ("有信号", …).
QString inputVerdictText(RecorderWindow& window);

} // namespace sg::app
