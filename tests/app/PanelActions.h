#pragma once

// What the panel's tests do to its list: write a tone file to add, and
// double-click an item as the window system delivers it.

#include "TestWav.h"

#include <QFile>
#include <QTest>

namespace sg::test {

// A 2-channel 44100 Hz 16-bit WAV file of a 1 kHz tone.
inline bool writeToneWav(const QString& path, double seconds)
{
    writeToneWav(path.toStdString(), seconds);
    return QFile::exists(path);
}

// What the window system delivers for a double-click: press, release,
// double-click, release.
inline void doubleClick(QWidget& widget, QPoint at)
{
    QTest::mouseClick(&widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, at);
}

} // namespace sg::test
