#pragma once

#include "platform/audio/WaveInPort.h"

namespace sg::record {

// Names the input device to open and answers whether it takes a format.
class CWaveInDevice {
public:
    static constexpr unsigned kDefaultInput = 0; // the system's default input

    CWaveInDevice() = default;
    virtual ~CWaveInDevice() = default;

    [[nodiscard]] unsigned GetDeviceIndex() const { return deviceIndex_; }
    [[nodiscard]] audio::PortError QueryFormat(audio::WaveInSystem& system, const audio::PcmFormat& format) const
    {
        return system.queryFormat(deviceIndex_, format);
    }

private:
    unsigned deviceIndex_ = kDefaultInput;
};

} // namespace sg::record
