/*
 * Wraps a MediaEngine that is loaded from a separate module on demand. Only Open and
 * hasAudioOutput create the engine; the other calls go to engine_ directly and give false, an
 * empty name or do nothing until it exists. The module is looked up once per process, and the one
 * engine belongs to this MediaPlay.
 */
#include "MediaPlay.h"

#include "MediaEngine.h"
#include "platform/paths/ProgramModule.h"

#include <QtDebug>

#include <string>

namespace sg::shell {

namespace {

// Loaded once and never unloaded: Qt keeps the media framework's objects
// until the program ends.
MakeMediaEngine loadMediaModule()
{
    // A function-local static runs this lookup and its warning only once; a failed load stays
    // null, so later calls neither retry nor warn again.
    static const MakeMediaEngine make = []() -> MakeMediaEngine {
        std::string error;
        const auto found =
            reinterpret_cast<MakeMediaEngine>(paths::symbolOfModule(kMediaModuleName, kMakeMediaEngineSymbol, error));
        if (!found)
            qWarning("songguo-mic: the media player cannot be loaded: %s", error.c_str());
        return found;
    }();
    return make;
}

} // namespace

MediaPlay::MediaPlay(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

MediaPlay::~MediaPlay() = default; // the engine closes its file

MediaEngine* MediaPlay::engine()
{
    if (!engine_) {
        // If the module is missing, engine_ stays null and each later call gets the cached null
        // back at once.
        if (const MakeMediaEngine make = loadMediaModule())
            engine_.reset(make());
    }
    return engine_.get();
}

bool MediaPlay::Open(const QString& path)
{
    MediaEngine* media = engine();
    return media && media->Open(path);
}

bool MediaPlay::Play()
{
    // engine_ is used here rather than engine(), so Play never loads the module; before the first
    // Open it gives false.
    return engine_ && engine_->Play();
}

bool MediaPlay::Stop()
{
    return engine_ && engine_->Stop();
}

void MediaPlay::Close()
{
    if (engine_)
        engine_->Close();
}

bool MediaPlay::IsOpen() const
{
    return engine_ && engine_->IsOpen();
}

QString MediaPlay::FileName() const
{
    return engine_ ? engine_->FileName() : QString();
}

bool MediaPlay::IsPlaying() const
{
    return engine_ && engine_->IsPlaying();
}

bool MediaPlay::hasAudioOutput()
{
    MediaEngine* media = engine();
    return media && media->hasAudioOutput();
}

} // namespace sg::shell
