// The window as a native Wayland client (run by wayland_e2e.sh under a
// headless weston, QT_QPA_PLATFORM=wayland), on the simulated input: it
// keeps its fixed outer size and its layout, monitors, records a take
// through its keyboard path (Space on the focused 按钮1) and saves the take
// when SIGTERM closes it.
#include "WindowFixture.h"

#include <QGuiApplication>
#include <QTest>

#include <csignal>

using namespace sg;
using namespace std::chrono_literals;

namespace {

const QString kRecordButton = QStringLiteral("按钮1");
constexpr qint64 kBytesPerSecond = 176400; // 2 ch x 44100 Hz x 16 bit

} // namespace

class WaylandWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowKeepsItsSizeAndLayout();
    void monitorsRecordsByKeyboardAndSavesOnSigterm();
};

void WaylandWindowTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QSKIP("needs a Wayland compositor (run through tests/app/wayland_e2e.sh)");
}

void WaylandWindowTest::windowKeepsItsSizeAndLayout()
{
    test::WindowFixture f;
    QWidget* window = f.form().window();
    QTRY_VERIFY(window->windowHandle()->isExposed());
    qInfo("client %dx%d, outer %dx%d", window->width(), window->height(), window->frameGeometry().width(),
          window->frameGeometry().height());
    QCOMPARE(window->frameGeometry().size(), QSize(495, 253));
    QCOMPARE(window->minimumSize(), window->maximumSize()); // fixed
    QCOMPARE(f.form().widget(kRecordButton)->pos(), QPoint(9, 15));
    QCOMPARE(f.form().widget(QStringLiteral("画板1"))->geometry(), QRect(0, 0, 490, 152));
}

void WaylandWindowTest::monitorsRecordsByKeyboardAndSavesOnSigterm()
{
    test::WindowFixture f;
    f.writeIni(QStringLiteral("[config]\nconfig=4\n"));
    // Monitoring draws the fed sine on 画板1.
    f.feed(300ms);
    // The monitor's thread takes the fed blocks over on its own time: feed
    // and tick until the bars are drawn.
    const auto greenBars = [&f] {
        f.feed(100ms);
        f.form().fireTick(QStringLiteral("时钟1"));
        int green = 0;
        for (int x = 0; x < 490; ++x)
            green += f.canvas(QStringLiteral("画板1")).pixel(x, 30) == ui::kGreen ? 1 : 0;
        return green;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(greenBars() > 0, "no bar on the waveform", 5000);

    QWidget* button = f.form().widget(kRecordButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(f.caption(kRecordButton), QStringLiteral("停止录音"));
    f.feed(400ms);
    ::raise(SIGTERM);
    const QString take = f.recordFolder() + QStringLiteral("/5.wav");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(take), 5000);
    QCOMPARE(QFileInfo(take).size(), 44 + kBytesPerSecond * 4 / 10);
    QTRY_VERIFY(!f.form().window()->isVisible());
}

QTEST_MAIN(WaylandWindowTest)
#include "WaylandWindowTest.moc"
