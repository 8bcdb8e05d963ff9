#pragma once

#include <QString>

namespace sg::shell {

// What plays sound files for MediaPlay: Qt Multimedia, in a module of its
// own (songguo-mic-media.so beside the program) that MediaPlay loads on its
// first use, so that opening the window does not load the media framework.
class MediaEngine {
public:
    virtual ~MediaEngine() = default;

    // As MediaPlay's functions of the same names.
    virtual bool Open(const QString& path) = 0;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual void Close() = 0;
    [[nodiscard]] virtual bool IsOpen() const = 0;
    [[nodiscard]] virtual QString FileName() const = 0;
    [[nodiscard]] virtual bool IsPlaying() const = 0;
    [[nodiscard]] virtual bool hasAudioOutput() const = 0;
};

// The module's one entry: a new engine, owned by the caller.
using MakeMediaEngine = MediaEngine* (*)();
inline constexpr const char* kMakeMediaEngineSymbol = "sgMakeMediaEngine";
inline constexpr const char* kMediaModuleName = "songguo-mic-media.so";

} // namespace sg::shell
