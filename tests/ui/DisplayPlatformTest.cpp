// The platform plugins the window tries for each kind of session.
#include "platform/ui/DisplayPlatform.h"
#include "QtTestGroup.h"

#include <QTest>

namespace display_platform_test {

// Table-driven check of platformOrder. Each row gives the Wayland and X11 display values and the
// semicolon-separated list of plugins expected back.
class DisplayPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void orderFollowsTheSession_data()
    {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("order");
        // A GNOME session on Debian 12 sets both: Wayland natively, XWayland behind it.
        QTest::newRow("Wayland with XWayland") << "wayland-0"
                                               << ":0"
                                               << "wayland;xcb;offscreen";
        // With no X display, xcb is left out of the list.
        QTest::newRow("Wayland alone") << "wayland-0"
                                       << ""
                                       << "wayland;offscreen";
        QTest::newRow("X alone") << ""
                                 << ":0"
                                 << "xcb;wayland;offscreen";
        // With no Wayland display, xcb comes first whether or not an X display is named. Offscreen
        // is last in every row.
        QTest::newRow("neither") << ""
                                 << ""
                                 << "xcb;wayland;offscreen";
    }
    void orderFollowsTheSession()
    {
        QFETCH(QString, wayland);
        QFETCH(QString, x11);
        QFETCH(QString, order);
        // The table strings are converted to std::string for the call, and the result is converted
        // back for the comparison.
        QCOMPARE(QString::fromStdString(sg::ui::platformOrder(wayland.toStdString(), x11.toStdString())), order);
    }
};

SG_QTEST_GUILESS_MAIN(DisplayPlatformTest)

} // namespace display_platform_test

#include "DisplayPlatformTest.moc"
