/*
 * Maps the WaveInSystem calls onto one PulseCore. Device numbers are indices into the list that
 * core_->listInputs() returns, and open builds a PulsePort on that core and connects it to the
 * chosen source's id. The extra interfaces are parts of the core, handed out only once the core
 * has a loop; the loopback is made on first request under a mutex.
 */
#include "PulseWaveIn.h"

#include "DeviceEvents.h"
#include "PulseCore.h"
#include "PulseLoopback.h"
#include "PulsePort.h"

namespace sg::audio {

PulseWaveIn::PulseWaveIn(std::string server) : core_(std::make_unique<PulseCore>(std::move(server)))
{
}

PulseWaveIn::~PulseWaveIn()
{
    listening_.reset(); // its streams before the connection
}

DeviceEvents* PulseWaveIn::deviceEvents()
{
    return core_->loop() ? &core_->watch() : nullptr;
}

ServerInputControl* PulseWaveIn::serverInput()
{
    return core_->loop() ? &core_->inputState() : nullptr;
}

InputLevels* PulseWaveIn::inputLevels()
{
    return core_->loop() ? &core_->inputLevels() : nullptr;
}

SelfListening* PulseWaveIn::selfListening()
{
    if (!core_->loop())
        return nullptr;
    // The mutex makes concurrent first calls create a single PulseLoopback and hand all callers
    // the same one.
    std::lock_guard lock(listeningMutex_);
    if (!listening_)
        listening_ = std::make_unique<PulseLoopback>(*core_);
    return listening_.get();
}

unsigned PulseWaveIn::deviceCount()
{
    // An absent list (no server reached) counts as no devices.
    const auto inputs = core_->listInputs();
    return inputs ? static_cast<unsigned>(inputs->size()) : 0u;
}

std::vector<InputDevice> PulseWaveIn::devices()
{
    auto inputs = core_->listInputs();
    return inputs ? std::move(*inputs) : std::vector<InputDevice>{};
}

PortError PulseWaveIn::queryFormat(unsigned device, const PcmFormat& format)
{
    const auto inputs = core_->listInputs();
    // An absent list means no server and gives serverGone; an empty list means no inputs and gives
    // noDevice for any number.
    if (!inputs)
        return PortError::serverGone;
    if (device >= inputs->size())
        return PortError::noDevice;
    // The server converts to whatever the port asks within the port formats.
    return isPortFormat(format) ? PortError::ok : PortError::formatRefused;
}

PortError PulseWaveIn::open(unsigned device, const PcmFormat& format, PortHandler handler,
                            std::unique_ptr<WaveInPort>& port)
{
    const auto inputs = core_->listInputs();
    if (!inputs)
        return PortError::serverGone;
    if (device >= inputs->size())
        return PortError::noDevice;
    if (!isPortFormat(format))
        return PortError::formatRefused;
    auto created = std::make_unique<PulsePort>(*core_, format, std::move(handler));
    // On a failed connect the new port is destroyed on return and `port` keeps whatever it held
    // before.
    if (const PortError e = created->connect((*inputs)[device].id); e != PortError::ok)
        return e;
    port = std::move(created);
    return PortError::ok;
}

std::unique_ptr<WaveInSystem> makePulseInput()
{
    return std::make_unique<PulseWaveIn>();
}

void PulseWaveIn::setStreamNames(const StreamNames& names)
{
    core_->setStreamNames(names);
}

} // namespace sg::audio
