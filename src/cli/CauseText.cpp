/*
 * Turns a diagnosed cause into one line of English for the terminal: causeText says what is wrong,
 * using the figures the cause carries, and mendText says what its mend will do. Both pick their
 * sentence by comparing the cause's id with each known id in turn. Both fall back to the id itself
 * for any other id. The shared format helper fills a printf pattern into a fixed buffer, and two
 * small helpers build the longer low-level and noise sentences.
 */
#include "CauseText.h"

#include <cstdio>

namespace sg::cli {

namespace {

// Formats with snprintf into a 512-byte buffer, so a result longer than 511 characters is cut
// there; the values must match the pattern's conversions, since nothing checks them.
std::string format(const char* pattern, auto... values)
{
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

const char* channelName(int channel)
{
    // Any channel other than 0 is named right, so 1 - channel gives the other side: a silent
    // channel 1 reads "the right channel is silent while the left one carries the sound".
    return channel == 0 ? "left" : "right";
}

std::string levelLowText(const monitor::CauseFigures& f)
{
    std::string text = format("the level is low: the peaks reach %.1f dBFS, below %.0f dBFS", f.peakDbfs, f.limitDbfs);
    // When volumeAtMost is set, the sentence adds the current volume and points to speaking closer
    // or to the microphone's own gain instead.
    if (f.volumeAtMost)
        text += format("; the input's volume is already %d %%: speak closer, or raise the microphone's own gain",
                       f.volumePercent);
    return text;
}

std::string noisyText(const monitor::CauseFigures& f)
{
    // Without a measured ratio, the noise sentence says nothing was heard above the floor instead
    // of giving a number.
    const std::string snr =
        f.snrDb ? format("a signal-to-noise ratio of %.0f dB", *f.snrDb) : std::string("nothing heard above it");
    return format("noisy: a noise floor of %.0f dBFS, %s; lower the gain and speak closer, find a quieter room, "
                  "or use a noise-cancelling input",
                  f.noiseFloorDbfs, snr.c_str());
}

} // namespace

std::string causeText(const monitor::Cause& cause)
{
    const monitor::CauseFigures& f = cause.figures;
    const std::string& id = cause.id;
    if (id == "no-microphone")
        return "no microphone: the server has no input other than monitors of outputs";
    if (id == "monitor-source")
        return format("the input \"%s\" is the monitor of an output: it hears what is played, not the microphone",
                      f.name.c_str());
    if (id == "source-muted")
        return "the input is muted in the sound server";
    if (id == "source-volume-low")
        return format("the input's volume is only %d %%", f.volumePercent);
    if (id == "stream-muted")
        return "this program's capture stream is muted in the sound server";
    if (id == "stream-volume-low")
        return format("this program's capture stream is turned down to %d %%", f.volumePercent);
    // A port-unplugged cause that names another port gets the longer sentence; the next test
    // catches the same id without one, so the order of these two tests matters.
    if (id == "port-unplugged" && !f.other.empty())
        return format("the input's port \"%s\" is not plugged in; \"%s\" is available", f.name.c_str(),
                      f.other.c_str());
    if (id == "port-unplugged")
        return format("the input's port \"%s\" is not plugged in", f.name.c_str());
    if (id == "profile-without-input")
        return format("the card \"%s\" is on a profile without input; \"%s\" has one", f.name.c_str(), f.other.c_str());
    if (id == "input-suspended")
        return "the input is suspended or failed and stays so while this program captures";
    if (id == "sound-on-other-input")
        return format("this input hears nothing while \"%s\" hears sound", f.other.c_str());
    if (id == "one-channel-silent")
        return format("the %s channel is silent while the %s one carries the sound", channelName(f.channel),
                      channelName(1 - f.channel));
    // The offset is a fraction of full scale: 0.015 prints as "1.5 %".
    if (id == "dc-offset")
        return format("a constant (DC) offset of %.1f %% of full scale", f.dcOffset * 100.0);
    if (id == "hum")
        return format("%d Hz mains hum carries %.0f %% of the sound: most likely a ground loop", f.humHz,
                      f.humShare * 100.0);
    if (id == "silent-no-cause")
        return "silent, with no other cause found: check the microphone's own switch, the cable and the device's gain";
    if (id == "clipping")
        return "clipping: lower the input volume";
    if (id == "level-low")
        return levelLowText(f);
    if (id == "level-high")
        return format("the level is high: the peaks reach %.1f dBFS, above %.0f dBFS", f.peakDbfs, f.limitDbfs);
    if (id == "noisy")
        return noisyText(f);
    // An id not listed above is shown as it stands.
    return id;
}

std::string mendText(const monitor::Cause& cause)
{
    // A cause without a mend gives the empty string.
    if (!cause.mend)
        return {};
    const std::string& id = cause.id;
    const std::string& other = cause.figures.other;
    const int volume = cause.mend->volumePercent;
    if (id == "monitor-source" || id == "sound-on-other-input")
        return format("use \"%s\" instead", other.c_str());
    if (id == "source-muted")
        return "unmute the input";
    if (id == "source-volume-low")
        return format("set the input's volume to %d %%", volume);
    if (id == "stream-muted")
        return "unmute this program's capture stream";
    if (id == "stream-volume-low")
        return format("set this program's capture volume to %d %%", volume);
    if (id == "port-unplugged")
        return format("switch to the port \"%s\"", other.c_str());
    if (id == "profile-without-input")
        return format("switch the card to the profile \"%s\"", other.c_str());
    // A mend that raises the volume beyond 100 % says so, since that part is software gain: 150
    // gives "raise the input's volume to 150 % (above 100 % is software gain)".
    if (id == "level-low" && volume > 100)
        return format("raise the input's volume to %d %% (above 100 %% is software gain)", volume);
    if (id == "level-low")
        return format("raise the input's volume to %d %%", volume);
    if (id == "level-high" || id == "clipping")
        return format("lower the input's volume to %d %%", volume);
    return id;
}

} // namespace sg::cli
