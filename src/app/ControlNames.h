#pragma once

#include <QCoreApplication>
#include <QString>

// The layout names of the controls that more than one part of the window
// acts on, and the profile section and key that hold take numbers.
namespace sg::app::control {

inline const QString kButton1 = QStringLiteral("按钮1"); // start / stop recording
inline const QString kButton3 = QStringLiteral("按钮3"); // hidden: stop recording
inline const QString kButton4 = QStringLiteral("按钮4"); // play / stop the last take
inline const QString kButton5 = QStringLiteral("按钮5"); // hidden: stop playing
inline const QString kButton6 = QStringLiteral("按钮6"); // open the recordings folder
inline const QString kCanvas1 = QStringLiteral("画板1"); // the waveform across the window's top
inline const QString kTimer1 = QStringLiteral("时钟1");  // waveform refresh
inline const QString kLabel8 = QStringLiteral("标签8");  // the panel's delete label
inline const QString kStatusLabel = QStringLiteral("透明标签2");

// The status of the window at rest and the title of the recorder's message
// boxes (the window's own title), in the user's language.
inline QString readyStatus()
{
    return QCoreApplication::translate("Window", "准备就绪.....");
}
inline QString messageTitle()
{
    return QCoreApplication::translate("Window", "松果麦克风测试 录音机");
}

// Section and key of Record.ini and of the fixed counter file.
inline const QString kCounterSection = QStringLiteral("config");
inline const QString kCounterKey = QStringLiteral("config");

} // namespace sg::app::control
