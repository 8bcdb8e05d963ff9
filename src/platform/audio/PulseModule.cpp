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
        WaveInSystem* pulse = made();
        return pulse ? pulse->deviceCount() : 0;
    }
    std::vector<InputDevice> devices() override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->devices() : std::vector<InputDevice>{};
    }
    PortError queryFormat(unsigned device, const PcmFormat& format) override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->queryFormat(device, format) : PortError::serverGone;
    }
    PortError open(unsigned device, const PcmFormat& format, PortHandler handler,
                   std::unique_ptr<WaveInPort>& port) override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->open(device, format, std::move(handler), port) : PortError::serverGone;
    }
    std::string deviceId(unsigned device) override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->deviceId(device) : std::string();
    }
    DeviceEvents* deviceEvents() override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->deviceEvents() : nullptr;
    }
    ServerInputControl* serverInput() override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->serverInput() : nullptr;
    }
    InputLevels* inputLevels() override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->inputLevels() : nullptr;
    }
    SelfListening* selfListening() override
    {
        WaveInSystem* pulse = made();
        return pulse ? pulse->selfListening() : nullptr;
    }

    // Kept until the module is loaded, which the names do not make happen.
    void setStreamNames(const StreamNames& names) override
    {
        {
            std::lock_guard lock(namesMutex_);
            names_ = names;
        }
        if (WaveInSystem* pulse = input_.ifMade())
            pulse->setStreamNames(names);
    }

private:
    WaveInSystem* made()
    {
        WaveInSystem* pulse = input_.get();
        if (pulse && !named_.exchange(true)) {
            std::lock_guard lock(namesMutex_);
            pulse->setStreamNames(names_);
        }
        return pulse;
    }

    LoadedOnFirstUse<WaveInSystem> input_{makeInputFromModule};
    std::atomic<bool> named_{false}; // the names were handed to the loaded input
    std::mutex namesMutex_;          // guards names_
    StreamNames names_;
};

class LoadedPulseSoundPlayer final : public SoundPlayer {
public:
    bool play(const std::filesystem::path& file) override
    {
        SoundPlayer* pulse = player_.get();
        if (pulse && !named_.exchange(true)) {
            std::lock_guard lock(namesMutex_);
            pulse->setStreamNames(names_);
        }
        return pulse && pulse->play(file);
    }
    void setStreamNames(const StreamNames& names) override
    {
        {
            std::lock_guard lock(namesMutex_);
            names_ = names;
        }
        if (SoundPlayer* pulse = player_.ifMade())
            pulse->setStreamNames(names);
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
    std::atomic<bool> named_{false}; // the names were handed to the loaded player
    std::mutex namesMutex_;          // guards names_
    StreamNames names_;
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
