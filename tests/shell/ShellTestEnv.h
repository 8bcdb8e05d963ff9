#pragma once

// Small fixtures for the shell tests: environment variables set for the life
// of an object, whole-file reads and writes, and tone files.

#include "ChildProcess.h"
#include "TempDir.h"
#include "TestWav.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sg::shell::test {

// Environment variables set for the life of an object.
using sg::test::ScopedEnv;

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

// A 2-channel 44100 Hz 16-bit WAV file of a 1 kHz tone.
inline void writeToneWav(const QString& path, double seconds)
{
    sg::test::writeToneWav(path.toStdString(), seconds);
}

// Writes a short 1 kHz tone with sox, in the format the name's extension says.
inline void writeToneWithSox(const QString& path, const char* seconds)
{
    ASSERT_EQ(sg::test::runProgram({"sox", "-n", "-r", "44100", "-c", "2", path.toStdString(), "synth", seconds, "sine",
                                    "1000", "gain", "-6"})
                  .exitCode,
              0);
}

} // namespace sg::shell::test
