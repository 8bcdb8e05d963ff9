// The entry points of songguo-mic-pulse.so (PulseModule.h).
#include "PulseModule.h"
#include "PulseSoundPlayer.h"
#include "PulseWaveIn.h"

// C linkage and default visibility keep the name unmangled and exported, so the program finds it
// by the name in kMakePulseInputSymbol; the caller owns the returned input.
extern "C" __attribute__((visibility("default"))) sg::audio::WaveInSystem* sgMakePulseInput()
{
    return sg::audio::makePulseInput().release();
}

extern "C" __attribute__((visibility("default"))) sg::audio::SoundPlayer* sgMakePulseSoundPlayer()
{
    return new sg::audio::PulseSoundPlayer();
}

extern "C" __attribute__((visibility("default"))) void sgShareServerWaits(const sg::audio::ServerWaitAnswers* answers)
{
    sg::audio::answerServerWaitsWith(*answers);
}
