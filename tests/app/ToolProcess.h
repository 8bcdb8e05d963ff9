#pragma once

// What the end-to-end tests run: the real program on the X display, in a
// home of its own, and the command-line tools that look at it (xdotool,
// xwininfo, import, sox, python3). All through the tests' one child-process
// runner, so every process they start is ended by its pid.
#include "ChildProcess.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> command(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    return argv;
}

// Runs a tool to its end; true when it succeeded. Its standard output goes to `output`.
inline bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    const sg::test::ProcessResult result =
        sg::test::runProgram(command(program, arguments), {}, std::chrono::seconds(20));
    if (result.exitCode != 0)
        return false;
    if (output)
        *output = QString::fromStdString(result.out);
    return true;
}

// The standard output of a tool without surrounding white space, or empty text when it failed.
inline QString run(const QString& program, const QStringList& arguments)
{
    QString output;
    return runTool(program, arguments, &output) ? output.trimmed() : QString();
}

// Starts a tool and leaves it running; ended by its pid when the result goes.
inline std::optional<sg::test::ChildProcess> startTool(const QString& program, const QStringList& arguments)
{
    return sg::test::ChildProcess::start(command(program, arguments));
}

// The window's title; its message boxes carry it too.
inline const QString kWindowTitle = QStringLiteral("松果麦克风测试 录音机");
// 按钮1's centre in the client area (分组框3 at (3, 153), buttons 64 x 32).
inline const QPoint kRecordButtonCentre(3 + 9 + 32, 153 + 15 + 16);

// 按钮4's centre, beside 按钮1.
inline const QPoint kPlayButtonCentre(3 + 81 + 32, 153 + 15 + 16);

// Clicks the window with the X id `window` at `point` of its client area;
// true when xdotool could.
inline bool clickAt(const QString& window, const QPoint& point)
{
    return runTool("xdotool", {"mousemove", "--window", window, QString::number(point.x()), QString::number(point.y()),
                               "click", "1"});
}

// Clicks 按钮1 of the window with the X id `window`.
inline bool clickRecordButton(const QString& window)
{
    return clickAt(window, kRecordButtonCentre);
}

// Frames of the WAV at `path` as Python's wave module reads them, -1 when it cannot.
inline long long waveFrames(const QString& path)
{
    const QString out = run("python3", {"-c", "import sys, wave; print(wave.open(sys.argv[1]).getnframes())", path});
    return out.isEmpty() ? -1 : out.toLongLong();
}

// Prints what a program under test wrote to standard error (its message
// boxes' texts among it) once the current test has failed: it explains the failure.
inline void showOutputOnFailure(const std::optional<sg::test::ChildProcess>& program)
{
    if (QTest::currentTestFailed() && program)
        qInfo("songguo-mic %d wrote:\n%s", program->pid(), program->err().c_str());
}

// Starts songguo-mic with `arguments` on the X display, with `home` as its home.
inline std::optional<sg::test::ChildProcess> startProgram(const sg::test::TestHome& home,
                                                          const QStringList& arguments = {})
{
    std::vector<std::string> environment = home.environment();
    environment.push_back("QT_QPA_PLATFORM=xcb");
    return sg::test::ChildProcess::start(command(QStringLiteral(SONGGUO_MIC_PATH), arguments), environment);
}

// The X ids of the visible windows titled `title`; the window's message
// boxes carry its title too.
inline QStringList titledWindows(const QString& title = kWindowTitle)
{
    return run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
}

// The X id of the visible window titled `title`, once it appears; empty
// text after `limitMs`.
inline QString waitForWindow(const QString& title, int limitMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QString window = titledWindows(title).value(0);
        if (!window.isEmpty() || waited.elapsed() > limitMs)
            return window;
        QTest::qWait(50);
    }
}

// A screenshot of `window`, kept at `path`; a null image when import failed.
inline QImage windowShot(const QString& window, const QString& path)
{
    if (!runTool(QStringLiteral("import"), {"-window", window, path}))
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Monitoring has started once the canvas shows its green centre line.
inline bool showsCentreLine(const QImage& shot)
{
    return !shot.isNull() && shot.pixel(245, 76) == qRgb(0, 255, 0);
}

// Waits until the window `window` is on screen at its size with its
// handlers running: monitoring draws its centre line on the canvas (the
// screenshot is kept at `shotPath`). False after `limitMs`.
inline bool waitUntilDrawn(const QString& window, const QString& shotPath, int limitMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (!showsCentreLine(windowShot(window, shotPath))) {
        if (waited.elapsed() > limitMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The window's message box: the other visible window with its title; empty
// text when there is none.
inline QString messageBoxOf(const QString& window)
{
    for (const QString& id : titledWindows()) {
        if (id != window)
            return id;
    }
    return {};
}

// Waits until the message box `box` is painted (its screenshot, kept at
// `shotPath`, holds its text: more than one colour). A box is painted by
// its own event loop, so that loop runs then. False after `limitMs`.
inline bool waitUntilPainted(const QString& box, const QString& shotPath, int limitMs = 10000)
{
    const auto painted = [&] {
        const QImage shot = windowShot(box, shotPath);
        if (shot.isNull())
            return false;
        const QRgb first = shot.pixel(0, 0);
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) != first)
                    return true;
            }
        }
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (!painted()) {
        if (waited.elapsed() > limitMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace e2e
