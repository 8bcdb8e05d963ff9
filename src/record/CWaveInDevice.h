#pragma once

#include "platform/audio/WaveInPort.h"

namespace sg::record {

// Names the input device to open and answers whether it takes a format.
class CWaveInDevice {
public:
    static constexpr unsigned kDefaultInput = 0; // the system's default input

    CWaveInDevice() = default;
    virtual ~CWaveInDevice() = default;

    // The recorder always opens the default input: the window's choice of
    // input is the audio system's, not an index of ours.
    [[nodiscard]] unsigned GetDeviceIndex() const { return kDefaultInput; }
    [[nodiscard]] audio::PortError QueryFormat(audio::WaveInSystem& system, const audio::PcmFormat& format) const
    {
        return system.queryFormat(kDefaultInput, format);
    }
};

} // namespace sg::record
