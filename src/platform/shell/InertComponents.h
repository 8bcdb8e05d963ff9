#pragma once

#include <QObject>
#include <QString>

namespace sg::shell {

// Components the window places and never calls: they only carry their names
// so the component tree stays whole. Neither opens a device nor lists codecs.
class SysVolume : public QObject {
public:
    explicit SysVolume(const QString& name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }
};

class AudioConvert : public QObject {
public:
    explicit AudioConvert(const QString& name, QObject* parent = nullptr) : QObject(parent) { setObjectName(name); }
};

} // namespace sg::shell
