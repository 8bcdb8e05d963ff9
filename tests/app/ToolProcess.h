#pragma once

// The command-line tools the end-to-end tests drive (xdotool, xwininfo,
// import, sox, python3), and the ending of the processes they start.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace e2e {

// Runs a tool to its end; true when it succeeded. Its standard output goes to `output`.
inline bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return true;
}

// The standard output of a tool without surrounding white space, or empty text when it failed.
inline QString run(const QString& program, const QStringList& arguments)
{
    QString output;
    return runTool(program, arguments, &output) ? output.trimmed() : QString();
}

// Ends a process this test started: politely first, then for good.
inline void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace e2e
