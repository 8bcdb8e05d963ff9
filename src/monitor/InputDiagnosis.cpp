/*
 * Works out which causes explain what the input hears, from a snapshot of the sound server, the
 * levels of the other inputs and the measured signal figures. diagnose() runs the server checks,
 * then the other-input check, then the signal, clipping and level checks, appending to one list in
 * that order, so earlier kinds of cause come first. Each Cause carries an id, the figures its
 * wording needs and, where the code can act, a Mend for the server. silentWithMend() then tells
 * whether a silent signal has at least one cause that offers such a mend.
 */
#include "InputDiagnosis.h"

#include <algorithm>
#include <cmath>

namespace sg::monitor {

namespace {

using audio::InputServerState;
using audio::Mend;
using audio::ServerSource;

// A cause with nothing to show and nothing to do: empty figures and no mend.
Cause plain(const char* id)
{
    return {id, {}, std::nullopt};
}

// For causes worded with two names, such as the monitor in use and the real input to use instead.
Cause naming(const char* id, std::string name, std::string other, std::optional<Mend> mend)
{
    CauseFigures figures;
    figures.name = std::move(name);
    figures.other = std::move(other);
    return {id, std::move(figures), std::move(mend)};
}

// For causes worded with a volume percentage; the mend here is always given.
Cause atVolume(const char* id, int volumePercent, Mend mend)
{
    CauseFigures figures;
    figures.volumePercent = volumePercent;
    return {id, figures, std::move(mend)};
}

// Prefers the default source when it is not a monitor of an output; otherwise takes the first
// non-monitor source in server order; nullptr when every source is a monitor or there are none.
const ServerSource* firstRealInput(const InputServerState& server)
{
    if (const ServerSource* preferred = server.source(server.defaultSource); preferred && !preferred->monitor)
        return preferred;
    for (const ServerSource& s : server.sources)
        if (!s.monitor)
            return &s;
    return nullptr;
}

// A source, port, profile or card is shown by its description, falling back to its bare name when
// that is empty.
std::string nameOf(const std::string& description, const std::string& name)
{
    return description.empty() ? name : description;
}

// Percent of volume that lowers the sound by `db`: the server's volume is
// cubic, so the amplitude goes with the cube of the percentage.
int lowered(int percent, double db)
{
    // A change of d dB is a factor 10^(d/60) on the percentage; for example 100% lowered by 6 dB
    // gives 100 × 0.794 → 79. The result never drops below 1.
    return std::max(1, static_cast<int>(std::lround(percent * std::pow(10.0, -db / 60.0))));
}

// Percent of volume that changes the sound by `gainDb`, on the same curve.
int volumeFor(int percent, double gainDb)
{
    // For example 50% raised by 6 dB gives 50 × 1.259 → 63; a negative gain lowers it instead. The
    // result never drops below 1.
    return std::max(1, static_cast<int>(std::lround(percent * std::pow(10.0, gainDb / 60.0))));
}

void serverCauses(const InputServerState& server, const std::string& inputName, std::vector<Cause>& causes)
{
    const ServerSource* real = firstRealInput(server);
    // The checks go on regardless, since the input in use may still be muted or low.
    if (!real) {
        causes.push_back(plain("no-microphone"));
    }
    // An empty input name means the server's default source; the input may be unknown to the
    // snapshot, and every check below then skips it.
    const ServerSource* input = server.source(inputName.empty() ? server.defaultSource : inputName);
    // A monitor only gets a mend when a real input exists to switch to.
    if (input && input->monitor && real) {
        causes.push_back(naming("monitor-source", nameOf(input->description, input->name),
                                nameOf(real->description, real->name),
                                Mend{Mend::Kind::useRealInput, input->name, real->name, 100, {}}));
    }
    if (input && input->muted) {
        causes.push_back({"source-muted", {}, Mend{Mend::Kind::unmuteSource, input->name, "", 100, {}}});
    }
    // The mend sets 100%, not a computed level, unlike the level mends further on.
    if (input && input->volumePercent <= kLowVolumePercent) {
        causes.push_back(atVolume("source-volume-low", input->volumePercent,
                                  Mend{Mend::Kind::setSourceVolume, input->name, "", 100, {}}));
    }
    // The mends go to every stream of ours, not only to those this snapshot
    // shows muted or low: the server's events about a second stream may not
    // have arrived yet, and the user asked for all of them.
    std::vector<std::uint32_t> ours;
    bool muted = false;
    bool low = false;
    // lowest reports the quietest of the low streams; it starts at 100 so any low stream replaces
    // it.
    int lowest = 100;
    for (const audio::OwnStream& stream : server.ownStreams) {
        ours.push_back(stream.index);
        muted = muted || stream.muted;
        if (stream.volumePercent <= kLowVolumePercent) {
            low = true;
            lowest = std::min(lowest, stream.volumePercent);
        }
    }
    if (muted) {
        causes.push_back({"stream-muted", {}, Mend{Mend::Kind::unmuteStreams, "", "", 100, ours}});
    }
    if (low) {
        causes.push_back(atVolume("stream-volume-low", lowest, Mend{Mend::Kind::setStreamVolume, "", "", 100, ours}));
    }
    // The first port that is not unavailable becomes the suggested one; it cannot be the active
    // port, which is unavailable. When there is none, the cause is named without a mend.
    if (input && !input->activePort.empty()) {
        const auto active = std::find_if(input->ports.begin(), input->ports.end(),
                                         [&](const audio::ServerPort& p) { return p.name == input->activePort; });
        if (active != input->ports.end() && active->unavailable) {
            const auto other = std::find_if(input->ports.begin(), input->ports.end(),
                                            [](const audio::ServerPort& p) { return !p.unavailable; });
            std::string activeName = nameOf(active->description, active->name);
            if (other != input->ports.end()) {
                causes.push_back(naming("port-unplugged", std::move(activeName),
                                        nameOf(other->description, other->name),
                                        Mend{Mend::Kind::switchPort, input->name, other->name, 100, {}}));
            } else {
                causes.push_back(naming("port-unplugged", std::move(activeName), "", std::nullopt));
            }
        }
    }
    for (const audio::ServerCard& card : server.cards) {
        const auto active = std::find_if(card.profiles.begin(), card.profiles.end(),
                                         [&](const audio::ServerProfile& p) { return p.name == card.activeProfile; });
        // Cards whose active profile is unknown, or already gives at least one input, raise
        // nothing.
        if (active == card.profiles.end() || active->sources > 0)
            continue;
        // Only an available profile that has inputs is offered, and the first such one in the
        // card's order wins.
        const auto withInput = std::find_if(card.profiles.begin(), card.profiles.end(),
                                            [](const audio::ServerProfile& p) { return p.sources > 0 && p.available; });
        if (withInput == card.profiles.end())
            continue;
        causes.push_back(naming("profile-without-input", nameOf(card.description, card.name),
                                nameOf(withInput->description, withInput->name),
                                Mend{Mend::Kind::switchProfile, card.name, withInput->name, 100, {}}));
    }
    if (input && (input->run == ServerSource::Run::suspended || input->run == ServerSource::Run::failed)) {
        // Only while this program captures from it: an input nobody records
        // from is suspended by design.
        const bool capturing =
            std::any_of(server.ownStreams.begin(), server.ownStreams.end(),
                        [&](const audio::OwnStream& s) { return s.source == input->index && !s.corked; });
        // A failed input counts whether or not this program captures from it.
        if (capturing || input->run == ServerSource::Run::failed) {
            causes.push_back(plain("input-suspended"));
        }
    }
}

// The input in use hears nothing while another input, not a monitor of an
// output, hears sound: the user speaks into the other one. A remap or filter
// source counts as an input of its own.
void otherInputCause(const DiagnosisInput& input, std::vector<Cause>& causes)
{
    // This cause is only sought when the input in use is measured and silent and the other inputs'
    // levels are known.
    if (!input.server || !input.levels || !input.signal || input.signal->frames == 0 ||
        input.signal->rmsDbfs >= LevelMeter::kSilentDbfs)
        return;
    const InputServerState& server = *input.server;
    const std::string& inUse = input.inputName.empty() ? server.defaultSource : input.inputName;
    const ServerSource* loudest = nullptr;
    // Starting at the hearing threshold, and replacing only on a strictly louder level, means the
    // first of equally loud inputs wins.
    double loudestDbfs = audio::kHearsSoundDbfs;
    for (const audio::InputLevel& level : *input.levels) {
        const ServerSource* source = server.source(level.name);
        if (!source || source->monitor || source->name == inUse || !audio::hearsSound(level) ||
            level.rmsDbfs <= loudestDbfs)
            continue;
        loudest = source;
        loudestDbfs = level.rmsDbfs;
    }
    if (!loudest)
        return;
    // The mend switches from the input in use, which may be the default source's name, to the
    // loudest other one.
    causes.push_back(naming("sound-on-other-input", "", nameOf(loudest->description, loudest->name),
                            Mend{Mend::Kind::useRealInput, inUse, loudest->name, 100, {}}));
}

void signalCauses(const LevelFigures& f, std::vector<Cause>& causes)
{
    // Only the first two channels are compared; with both silent or both heard nothing is added,
    // and one cause is raised per silent channel.
    if (f.channels >= 2) {
        for (int c = 0; c < 2; ++c) {
            const bool thisSilent = f.channelRmsDbfs[static_cast<std::size_t>(c)] < LevelMeter::kSilentDbfs;
            const bool otherHeard = f.channelRmsDbfs[static_cast<std::size_t>(1 - c)] >= LevelMeter::kSilentDbfs;
            if (thisSilent && otherHeard) {
                Cause silent = plain("one-channel-silent");
                silent.figures.channel = c;
                causes.push_back(std::move(silent));
            }
        }
    }
    // A short stretch of a loud low tone has a mean of its own (the part of a
    // period that does not cancel): an offset counts when it also stands out
    // against what varies.
    double dc = 0.0;
    for (int c = 0; c < std::min(f.channels, kMaxChannels); ++c) {
        const auto at = static_cast<std::size_t>(c);
        // Converts the channel's dBFS back to an RMS amplitude; the varying part is its power
        // minus the offset's power, floored at zero.
        const double rms = std::pow(10.0, f.channelRmsDbfs[at] / 20.0);
        const double varying = std::max(0.0, rms * rms - f.dcOffset[at] * f.dcOffset[at]);
        const bool standsOut = f.dcOffset[at] * f.dcOffset[at] >= kDcShareOfVarying * varying;
        // Among offsets that stand out, the largest in magnitude is kept with its sign.
        if (standsOut && std::abs(f.dcOffset[at]) > std::abs(dc))
            dc = f.dcOffset[at];
    }
    if (std::abs(dc) >= kLargeDcOffset) {
        Cause offset = plain("dc-offset");
        offset.figures.dcOffset = dc;
        causes.push_back(std::move(offset));
    }
    // Hum is only reported on a signal that is not silent and whose analysis found a frequency and
    // enough of the sound at it.
    if (f.rmsDbfs >= LevelMeter::kSilentDbfs && f.humHz != 0 && f.humShare >= kHumShare &&
        f.humFundamentalShare >= kHumFundamentalShare) {
        Cause hum = plain("hum");
        hum.figures.humHz = f.humHz;
        hum.figures.humShare = f.humShare;
        causes.push_back(std::move(hum));
    }
}

// The level and the room: `source` is the input's own source, when the
// server has one that is not a monitor (the level mends change its volume).
void levelCauses(const LevelFigures& f, const SoundFigures& sound, const ServerSource* source,
                 std::vector<Cause>& causes)
{
    const std::optional<Level> level = judgeLevel(f, sound);
    // The speech peak from the room figures is preferred, so pauses do not drag the judged level
    // down; the whole take's peak is used otherwise.
    const double peak = sound.room.speechPeakDbfs.value_or(f.peakDbfs);
    if (level == Level::low) {
        Cause low = plain("level-low");
        low.figures.peakDbfs = peak;
        low.figures.limitDbfs = kLevelLowPeakDbfs;
        if (source) {
            // For example, at 40% with the peak 12 dB under the target this is 40 × 10^(12/60) →
            // 63; the mend caps it at kMaxVolumePercent.
            const int wanted = volumeFor(source->volumePercent, kLevelTargetPeakDbfs - peak);
            // At the ceiling already no mend is offered, and the figures carry the volume for the
            // wording instead.
            if (source->volumePercent >= kMaxVolumePercent) {
                low.figures.volumeAtMost = true;
                low.figures.volumePercent = source->volumePercent;
            } else {
                low.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", std::min(wanted, kMaxVolumePercent), {}};
            }
        }
        causes.push_back(std::move(low));
    }
    // Clipping is high too, and has its own cause and mend.
    if (level == Level::high && f.clipRuns == 0) {
        Cause high = plain("level-high");
        high.figures.peakDbfs = peak;
        high.figures.limitDbfs = kLevelHighPeakDbfs;
        if (source) {
            // Here the peak lies above the target, so the gain is negative and the volume is
            // lowered; it is not capped.
            const int target = volumeFor(source->volumePercent, kLevelTargetPeakDbfs - peak);
            high.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", target, {}};
        }
        causes.push_back(std::move(high));
    }
    const RoomToneFigures& room = sound.room;
    // The floor must have been measured and judged noise; then either a loud floor or a low known
    // signal-to-noise ratio is enough.
    if (room.noiseFloorDbfs && room.floorIsNoise &&
        (*room.noiseFloorDbfs > kNoisyFloorDbfs || (room.snrDb && *room.snrDb < kNoisySnrDb))) {
        Cause noisy = plain("noisy");
        noisy.figures.noiseFloorDbfs = *room.noiseFloorDbfs;
        noisy.figures.snrDb = room.snrDb;
        causes.push_back(std::move(noisy));
    }
}

} // namespace

std::vector<Cause> diagnose(const DiagnosisInput& input)
{
    std::vector<Cause> causes;
    if (input.server)
        serverCauses(*input.server, input.inputName, causes);
    otherInputCause(input, causes);
    if (input.signal) {
        const LevelFigures& f = *input.signal;
        signalCauses(f, causes);
        // Any cause found so far counts, not only the server's, including a silent channel, an
        // offset, hum or sound on another input.
        const bool serverFound = !causes.empty();
        if (f.frames > 0 && judge(f) == Verdict::silent && !serverFound) {
            causes.push_back(plain("silent-no-cause"));
        }
        // The same lookup as the server checks make, so clipping and level mends aim at the input
        // those checks looked at.
        const ServerSource* source =
            input.server ? input.server->source(input.inputName.empty() ? input.server->defaultSource : input.inputName)
                         : nullptr;
        if (f.clipRuns > 0) {
            Cause clipping = plain("clipping");
            if (source && !source->monitor) {
                // Clipping lowers the volume by a fixed step rather than toward a target, since a
                // clipped peak does not show how loud the sound really was.
                const int target = lowered(source->volumePercent, kClippingStepDb);
                clipping.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", target, {}};
            }
            causes.push_back(std::move(clipping));
        }
        if (input.sound)
            levelCauses(f, *input.sound, source && !source->monitor ? source : nullptr, causes);
    }
    return causes;
}

bool silentWithMend(const std::optional<LevelFigures>& signal, const std::vector<Cause>& causes)
{
    if (!signal || judge(*signal) != Verdict::silent)
        return false;
    // Any mend counts, even one unrelated to silence, such as a noisy room's or a hum's having
    // none while a muted stream's does.
    return std::any_of(causes.begin(), causes.end(), [](const Cause& c) { return c.mend.has_value(); });
}

} // namespace sg::monitor
