#pragma once

// Small fixtures for the shell tests: environment variables set for the life
// of an object, and whole-file reads and writes.

#include "TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

} // namespace sg::shell::test
