// The real program on the X display (Xvfb with openbox): its window with the
// frame, measured from outside with the X tools and a root screenshot.
#include "QtTestGroup.h"
#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace window_display_test {

namespace {

using e2e::run;
using e2e::runTool;

const QString kTitle = QStringLiteral("松果麦克风测试 录音机");

int field(const QString& text, const QString& label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

int darkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) < 96;
    }
    return count;
}

// The Motif hints' bits (functions, decorations), as X window managers read them.
constexpr unsigned kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned kFunctionAll = 1, kFunctionMove = 4, kFunctionMinimize = 8, kFunctionMaximize = 16,
                   kFunctionClose = 32;
constexpr unsigned kDecorAll = 1, kDecorTitle = 8, kDecorMinimize = 32, kDecorMaximize = 64;

} // namespace

class WindowDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowOnTheDisplay();
    void closeButtonOnly();
    void loadsTheMediaFrameworkOnlyToPlay();
    void cleanupTestCase();

private:
    sg::test::TestHome home_;
    std::optional<sg::test::ChildProcess> program_;
};

void WindowDisplayTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SONGGUO_TEST_DISPLAY"))
        QSKIP("needs the test display (run through scripts/test-servers.sh)");
    program_ = e2e::startProgram(home_);
    QVERIFY(program_);
}

void WindowDisplayTest::windowOnTheDisplay()
{
    const QString window = e2e::waitForWindow(kTitle);
    QVERIFY2(!window.isEmpty(), "the window did not appear");

    // Outer size and place: the client area plus the frame the window manager
    // drew. The program sizes and centres its client area once the frame is
    // known, just after the window first appears: read again until it has
    // settled.
    const QString root = run("xwininfo", {"-root"});
    const QRect centred((field(root, "Width") - 495) / 2, (field(root, "Height") - 253) / 2, 495, 253);
    QRect outer;
    int frameLeft = 0;
    int frameTop = 0;
    for (int i = 0; i < 100; ++i) {
        const QString info = run("xwininfo", {"-id", window});
        const QString extents = run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"});
        const QRegularExpressionMatch frame =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
        if (frame.hasMatch()) {
            frameLeft = frame.captured(1).toInt();
            frameTop = frame.captured(3).toInt();
            const QRect client(field(info, "Absolute upper-left X"), field(info, "Absolute upper-left Y"),
                               field(info, "Width"), field(info, "Height"));
            outer = client.adjusted(-frameLeft, -frameTop, frame.captured(2).toInt(), frame.captured(4).toInt());
            if (outer == centred)
                break;
        }
        QTest::qWait(50);
    }
    QCOMPARE(outer.size(), QSize(495, 253));
    QCOMPARE(outer.left(), (field(root, "Width") - 495) / 2);
    QCOMPARE(outer.top(), (field(root, "Height") - 253) / 2);

    // The picture, once the canvas has been painted.
    const QString shotPath = QString::fromStdString(home_.path().string()) + QStringLiteral("/root.png");
    QImage shot;
    for (int i = 0; i < 100; ++i) {
        QVERIFY(runTool("import", {"-window", "root", shotPath}));
        shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32).copy(outer);
        if (!shot.isNull() && isBlack(shot.pixel(frameLeft + 2, frameTop + 2)))
            break;
        QTest::qWait(50);
    }
    QFile::remove(shotPath);
    QVERIFY(QDir().mkpath(QStringLiteral(SONGGUO_ARTIFACT_DIR)));
    QVERIFY(shot.save(QStringLiteral(SONGGUO_ARTIFACT_DIR "/songguo-mic-window.png")));

    // The black canvas across the top, 490 x 152 pixels of the client area:
    // black, with at most the green of the input's waveform drawn on it.
    const QPoint origin(frameLeft, frameTop);
    int black = 0;
    for (int y = 0; y < 152; ++y) {
        for (int x = 0; x < 490; ++x) {
            const QRgb pixel = shot.pixel(origin + QPoint(x, y));
            black += isBlack(pixel);
            QVERIFY2(qRed(pixel) == 0 && qBlue(pixel) == 0, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
    QVERIFY(black > 490 * 152 / 2);
    QVERIFY(!isBlack(shot.pixel(origin + QPoint(490, 160))));
    // The three buttons of the group box show their captions: dark text on a light face.
    for (const int left : {9, 81, 157}) {
        const QRect caption(origin + QPoint(3 + left + 8, 153 + 15 + 8), QSize(48, 16));
        QVERIFY2(darkPixels(shot, caption) > 20, qPrintable(QString::number(left)));
        QVERIFY(darkPixels(shot, caption) < caption.width() * caption.height() / 2);
    }
}

// A fixed-size window with a close button only: the hints the program gives
// the window manager are exact (no minimise, no maximise; moving and closing
// stay), and openbox allows the window what it can of them.
void WindowDisplayTest::closeButtonOnly()
{
    const QString window = e2e::waitForWindow(kTitle);
    QVERIFY2(!window.isEmpty(), "the window did not appear");

    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = flags, functions, decorations, ...".
    const QString hints = run("xprop", {"-id", window, "_MOTIF_WM_HINTS"});
    const QStringList values = hints.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVERIFY2(values.size() >= 3, qPrintable(hints));
    unsigned fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        fields[i] = values[i].trimmed().toUInt(&ok, 0);
        QVERIFY2(ok, qPrintable(hints));
    }
    const auto [flags, functions, decorations] = fields;
    // With the "all" bit a list names what is taken away: the hints must be exact.
    QVERIFY2((flags & kMotifFunctions) && !(functions & kFunctionAll), qPrintable(hints));
    QVERIFY2((functions & kFunctionClose) && (functions & kFunctionMove), qPrintable(hints));
    QVERIFY2(!(functions & (kFunctionMinimize | kFunctionMaximize)), qPrintable(hints));
    QVERIFY2((flags & kMotifDecorations) && !(decorations & kDecorAll), qPrintable(hints));
    QVERIFY2(decorations & kDecorTitle, qPrintable(hints));
    QVERIFY2(!(decorations & (kDecorMinimize | kDecorMaximize)), qPrintable(hints));

    // The window manager's own answer: closing and moving, neither resizing
    // nor maximising. openbox keeps minimising for every normal window,
    // whatever its hints say, and draws its maximise button disabled.
    const QString allowed = run("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
    for (const char* action : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"})
        QVERIFY2(allowed.contains(QLatin1String(action)), qPrintable(allowed));
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        QVERIFY2(!allowed.contains(QLatin1String(action)), qPrintable(allowed));
}

// The window opens without the media player's framework; the window and Qt
// came from the window's module, the sound server's library from its own, and
// songguo-mic, which became the window's program under the same pid, left no
// second copy of it behind.
void WindowDisplayTest::loadsTheMediaFrameworkOnlyToPlay()
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program_->pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    QVERIFY(mapped.contains(QStringLiteral("songguo-mic-window")));
    QVERIFY(mapped.contains(QStringLiteral("songguo-mic-ui.so")));
    QVERIFY(mapped.contains(QStringLiteral("libQt6Widgets")));
    QVERIFY(mapped.contains(QStringLiteral("libpulse.so")));
    QVERIFY(mapped.contains(QStringLiteral("songguo-mic-pulse.so")));
    QVERIFY2(!mapped.contains(QStringLiteral("libQt6Multimedia")), "Qt Multimedia loaded before anything played");
    QVERIFY(!mapped.contains(QStringLiteral("songguo-mic-media")));
}

void WindowDisplayTest::cleanupTestCase()
{
    program_.reset(); // SIGTERM by pid, waited for
}

SG_QTEST_GUILESS_MAIN(WindowDisplayTest)

} // namespace window_display_test

#include "WindowDisplayTest.moc"
