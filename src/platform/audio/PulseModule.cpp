#include "PulseModule.h"

#include "platform/paths/ProgramModule.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace sg::audio {

namespace {

struct PulseModuleEntries {
    MakePulseInputFunction makeInput = nullptr;
    MakePulseSoundPlayerFunction makeSoundPlayer = nullptr;
};

// Loaded once, by the first object that needs the server, on whichever
// thread that is; never unloaded, as the objects it made live in it.
const PulseModuleEntries& pulseModule()
{
    static const PulseModuleEntries entries = [] {
        std::string error;
        PulseModuleEntries found;
        const auto share = reinterpret_cast<ShareServerWaitsFunction>(
            paths::symbolOfModule(kPulseModuleName, kShareServerWaitsSymbol, error));
        if (share)
            found.makeInput = reinterpret_cast<MakePulseInputFunction>(
                paths::symbolOfModule(kPulseModuleName, kMakePulseInputSymbol, error));
        if (found.makeInput)
            found.makeSoundPlayer = reinterpret_cast<MakePulseSoundPlayerFunction>(
                paths::symbolOfModule(kPulseModuleName, kMakePulseSoundPlayerSymbol, error));
        if (!found.makeInput || !found.makeSoundPlayer) {
            std::fprintf(stderr, "songguo-mic: the sound server's library cannot be loaded: %s\n", error.c_str());
            return PulseModuleEntries{};
        }
        // The window's waiter and the end of its waits live in the program.
        const ServerWaitAnswers answers = serverWaitAnswers();
        share(&answers);
        return found;
    }();
    return entries;
}

WaveInSystem* makeInputFromModule()
{
    const MakePulseInputFunction make = pulseModule().makeInput;
    return make ? make() : nullptr;
}

SoundPlayer* makeSoundPlayerFromModule()
{
    const MakePulseSoundPlayerFunction make = pulseModule().makeSoundPlayer;
    return make ? make() : nullptr;
}

// Makes its object from the module at the first call that needs it, from
// any thread; null when the module could not be loaded.
template <typename Interface> class LoadedOnFirstUse {
public:
    explicit LoadedOnFirstUse(Interface* (*make)()) : make_(make) {}
    ~LoadedOnFirstUse() { delete loaded_.load(); }
    LoadedOnFirstUse(const LoadedOnFirstUse&) = delete;
    LoadedOnFirstUse& operator=(const LoadedOnFirstUse&) = delete;

    Interface* get()
    {
        std::call_once(once_, [this] { loaded_.store(make_()); });
        return loaded_.load();
    }
    // What was made so far, without loading anything.
    Interface* ifMade() const { return loaded_.load(); }

private:
    Interface* (*const make_)();
    std::once_flag once_;
    std::atomic<Interface*> loaded_{nullptr};
};

class LoadedPulseInput final : public WaveInSystem {
public:
    unsigned deviceCount() override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->deviceCount() : 0;
    }
    std::vector<InputDevice> devices() override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->devices() : std::vector<InputDevice>{};
    }
    PortError queryFormat(unsigned device, const PcmFormat& format) override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->queryFormat(device, format) : PortError::serverGone;
    }
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->open(device, format, std::move(handler), port) : PortError::serverGone;
    }
    std::string deviceId(unsigned device) override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->deviceId(device) : std::string();
    }
    DeviceEvents* deviceEvents() override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->deviceEvents() : nullptr;
    }
    ServerInputControl* serverInput() override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->serverInput() : nullptr;
    }
    InputLevels* inputLevels() override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->inputLevels() : nullptr;
    }
    SelfListening* selfListening() override
    {
        WaveInSystem* pulse = input_.get();
        return pulse ? pulse->selfListening() : nullptr;
    }

private:
    LoadedOnFirstUse<WaveInSystem> input_{makeInputFromModule};
};

class LoadedPulseSoundPlayer final : public SoundPlayer {
public:
    bool play(const std::filesystem::path& file) override
    {
        SoundPlayer* pulse = player_.get();
        return pulse && pulse->play(file);
    }
    // Nothing plays before the first play: no need to load the library.
    void stopAll() override
    {
        if (SoundPlayer* pulse = player_.ifMade())
            pulse->stopAll();
    }
    bool playing() const override
    {
        const SoundPlayer* pulse = player_.ifMade();
        return pulse && pulse->playing();
    }

private:
    LoadedOnFirstUse<SoundPlayer> player_{makeSoundPlayerFromModule};
};

} // namespace

std::unique_ptr<WaveInSystem> makeLoadedPulseInput()
{
    return std::make_unique<LoadedPulseInput>();
}

std::unique_ptr<SoundPlayer> makeLoadedPulseSoundPlayer()
{
    return std::make_unique<LoadedPulseSoundPlayer>();
}

} // namespace sg::audio
