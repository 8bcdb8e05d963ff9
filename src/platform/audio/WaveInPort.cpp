#include "WaveInPort.h"

namespace sg::audio {

bool isPortFormat(const PcmFormat& format)
{
    const bool channelsOk = format.channels == 1 || format.channels == 2;
    const bool rateOk = format.sampleRate == 8000 || format.sampleRate == 11025 || format.sampleRate == 22050 ||
                        format.sampleRate == 44100;
    const bool bitsOk = format.bitsPerSample == 8 || format.bitsPerSample == 16;
    return channelsOk && rateOk && bitsOk;
}

const char* describe(PortError error)
{
    switch (error) {
    case PortError::ok: return "ok";
    case PortError::noDevice: return "no input device";
    case PortError::formatRefused: return "the input device does not accept this format";
    case PortError::openRefused: return "the input device could not be opened";
    case PortError::serverGone: return "the audio server is not reachable";
    case PortError::deviceLost: return "the input device was lost";
    case PortError::invalidBuffer: return "invalid capture buffer";
    case PortError::stillQueued: return "a capture buffer is still queued";
    case PortError::closed: return "the input device is closed";
    }
    return "unknown audio error";
}

} // namespace sg::audio
