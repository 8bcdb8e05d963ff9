#include "InputDiagnosis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sg::monitor {

namespace {

using audio::InputServerState;
using audio::Mend;
using audio::ServerSource;

std::string format(const char* pattern, auto... values)
{
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

const ServerSource* firstRealInput(const InputServerState& server)
{
    if (const ServerSource* preferred = server.source(server.defaultSource); preferred && !preferred->monitor)
        return preferred;
    for (const ServerSource& s : server.sources)
        if (!s.monitor)
            return &s;
    return nullptr;
}

const char* nameOf(const std::string& description, const std::string& name)
{
    return description.empty() ? name.c_str() : description.c_str();
}

// Percent of volume that lowers the sound by `db`: the server's volume is
// cubic, so the amplitude goes with the cube of the percentage.
int lowered(int percent, double db)
{
    return std::max(1, static_cast<int>(std::lround(percent * std::pow(10.0, -db / 60.0))));
}

// Percent of volume that changes the sound by `gainDb`, on the same curve.
int volumeFor(int percent, double gainDb)
{
    return std::max(1, static_cast<int>(std::lround(percent * std::pow(10.0, gainDb / 60.0))));
}

void serverCauses(const InputServerState& server, const std::string& inputName, std::vector<Cause>& causes)
{
    const ServerSource* real = firstRealInput(server);
    if (!real) {
        causes.push_back({"no-microphone", "没有麦克风：声音服务器只有输出的监视源",
                          "no microphone: the server has no input other than monitors of outputs", std::nullopt, "",
                          ""});
    }
    const ServerSource* input = server.source(inputName.empty() ? server.defaultSource : inputName);
    if (input && input->monitor && real) {
        const char* realName = nameOf(real->description, real->name);
        causes.push_back(
            {"monitor-source",
             format("正在使用输出的监视源“%s”：听到的是播放的声音，不是麦克风",
                    nameOf(input->description, input->name)),
             format("the input \"%s\" is the monitor of an output: it hears what is played, not the microphone",
                    nameOf(input->description, input->name)),
             Mend{Mend::Kind::useRealInput, input->name, real->name, 100, {}}, format("改用“%s”", realName),
             format("use \"%s\" instead", realName)});
    }
    if (input && input->muted) {
        causes.push_back({"source-muted", "输入在声音服务器中已静音", "the input is muted in the sound server",
                          Mend{Mend::Kind::unmuteSource, input->name, "", 100, {}}, "取消静音", "unmute the input"});
    }
    if (input && input->volumePercent <= kLowVolumePercent) {
        causes.push_back({"source-volume-low", format("输入音量只有 %d%%", input->volumePercent),
                          format("the input's volume is only %d %%", input->volumePercent),
                          Mend{Mend::Kind::setSourceVolume, input->name, "", 100, {}}, "音量调到 100%",
                          "set the input's volume to 100 %"});
    }
    // The mends go to every stream of ours, not only to those this snapshot
    // shows muted or low: the server's events about a second stream may not
    // have arrived yet, and the user asked for all of them.
    std::vector<std::uint32_t> ours;
    bool muted = false;
    bool low = false;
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
        causes.push_back({"stream-muted", "本程序的录音流在声音服务器中被静音",
                          "this program's capture stream is muted in the sound server",
                          Mend{Mend::Kind::unmuteStreams, "", "", 100, ours}, "取消本程序的静音",
                          "unmute this program's capture stream"});
    }
    if (low) {
        causes.push_back({"stream-volume-low", format("本程序的录音流音量只有 %d%%", lowest),
                          format("this program's capture stream is turned down to %d %%", lowest),
                          Mend{Mend::Kind::setStreamVolume, "", "", 100, ours}, "本程序的音量调到 100%",
                          "set this program's capture volume to 100 %"});
    }
    if (input && !input->activePort.empty()) {
        const auto active = std::find_if(input->ports.begin(), input->ports.end(),
                                         [&](const audio::ServerPort& p) { return p.name == input->activePort; });
        if (active != input->ports.end() && active->unavailable) {
            const auto other = std::find_if(input->ports.begin(), input->ports.end(),
                                            [](const audio::ServerPort& p) { return !p.unavailable; });
            const char* activeName = nameOf(active->description, active->name);
            if (other != input->ports.end()) {
                const char* otherName = nameOf(other->description, other->name);
                causes.push_back(
                    {"port-unplugged", format("输入端口“%s”未插入，可换到“%s”", activeName, otherName),
                     format("the input's port \"%s\" is not plugged in; \"%s\" is available", activeName, otherName),
                     Mend{Mend::Kind::switchPort, input->name, other->name, 100, {}}, format("换到端口“%s”", otherName),
                     format("switch to the port \"%s\"", otherName)});
            } else {
                causes.push_back({"port-unplugged", format("输入端口“%s”未插入", activeName),
                                  format("the input's port \"%s\" is not plugged in", activeName), std::nullopt, "",
                                  ""});
            }
        }
    }
    for (const audio::ServerCard& card : server.cards) {
        const auto active = std::find_if(card.profiles.begin(), card.profiles.end(),
                                         [&](const audio::ServerProfile& p) { return p.name == card.activeProfile; });
        if (active == card.profiles.end() || active->sources > 0)
            continue;
        const auto withInput = std::find_if(card.profiles.begin(), card.profiles.end(),
                                            [](const audio::ServerProfile& p) { return p.sources > 0 && p.available; });
        if (withInput == card.profiles.end())
            continue;
        const char* cardName = nameOf(card.description, card.name);
        const char* profileName = nameOf(withInput->description, withInput->name);
        causes.push_back(
            {"profile-without-input", format("声卡“%s”的配置没有输入，可切换到“%s”", cardName, profileName),
             format("the card \"%s\" is on a profile without input; \"%s\" has one", cardName, profileName),
             Mend{Mend::Kind::switchProfile, card.name, withInput->name, 100, {}},
             format("声卡切换到“%s”", profileName), format("switch the card to the profile \"%s\"", profileName)});
    }
    if (input && (input->run == ServerSource::Run::suspended || input->run == ServerSource::Run::failed)) {
        // Only while this program captures from it: an input nobody records
        // from is suspended by design.
        const bool capturing =
            std::any_of(server.ownStreams.begin(), server.ownStreams.end(),
                        [&](const audio::OwnStream& s) { return s.source == input->index && !s.corked; });
        if (capturing || input->run == ServerSource::Run::failed) {
            causes.push_back({"input-suspended", "输入处于挂起或出错状态，录音时也没有恢复",
                              "the input is suspended or failed and stays so while this program captures", std::nullopt,
                              "", ""});
        }
    }
}

// The input in use hears nothing while another input, not a monitor of an
// output, hears sound: the user speaks into the other one. A remap or filter
// source counts as an input of its own.
void otherInputCause(const DiagnosisInput& input, std::vector<Cause>& causes)
{
    if (!input.server || !input.levels || !input.signal || input.signal->frames == 0 ||
        input.signal->rmsDbfs >= LevelMeter::kSilentDbfs)
        return;
    const InputServerState& server = *input.server;
    const std::string& inUse = input.inputName.empty() ? server.defaultSource : input.inputName;
    const ServerSource* loudest = nullptr;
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
    const char* otherName = nameOf(loudest->description, loudest->name);
    causes.push_back({"sound-on-other-input", format("这个输入没有声音，“%s”有声音", otherName),
                      format("this input hears nothing while \"%s\" hears sound", otherName),
                      Mend{Mend::Kind::useRealInput, inUse, loudest->name, 100, {}}, format("改用“%s”", otherName),
                      format("use \"%s\" instead", otherName)});
}

void signalCauses(const LevelFigures& f, std::vector<Cause>& causes)
{
    if (f.channels >= 2) {
        for (int c = 0; c < 2; ++c) {
            const bool thisSilent = f.channelRmsDbfs[static_cast<std::size_t>(c)] < LevelMeter::kSilentDbfs;
            const bool otherHeard = f.channelRmsDbfs[static_cast<std::size_t>(1 - c)] >= LevelMeter::kSilentDbfs;
            if (thisSilent && otherHeard) {
                causes.push_back({"one-channel-silent",
                                  format("%s声道无声音，%s声道有声音", c == 0 ? "左" : "右", c == 0 ? "右" : "左"),
                                  format("the %s channel is silent while the %s one carries the sound",
                                         c == 0 ? "left" : "right", c == 0 ? "right" : "left"),
                                  std::nullopt, "", ""});
            }
        }
    }
    // A short stretch of a loud low tone has a mean of its own (the part of a
    // period that does not cancel): an offset counts when it also stands out
    // against what varies.
    double dc = 0.0;
    for (int c = 0; c < std::min(f.channels, kMaxChannels); ++c) {
        const auto at = static_cast<std::size_t>(c);
        const double rms = std::pow(10.0, f.channelRmsDbfs[at] / 20.0);
        const double varying = std::max(0.0, rms * rms - f.dcOffset[at] * f.dcOffset[at]);
        const bool standsOut = f.dcOffset[at] * f.dcOffset[at] >= kDcShareOfVarying * varying;
        if (standsOut && std::abs(f.dcOffset[at]) > std::abs(dc))
            dc = f.dcOffset[at];
    }
    if (std::abs(dc) >= kLargeDcOffset) {
        causes.push_back({"dc-offset", format("直流偏移 %.1f%%（满幅度）", dc * 100.0),
                          format("a constant (DC) offset of %.1f %% of full scale", dc * 100.0), std::nullopt, "", ""});
    }
    if (f.rmsDbfs >= LevelMeter::kSilentDbfs && f.humHz != 0 && f.humShare >= kHumShare &&
        f.humFundamentalShare >= kHumFundamentalShare) {
        causes.push_back(
            {"hum", format("%d Hz 交流声占声音的 %.0f%%：多为接地环路，请检查电源和连线", f.humHz, f.humShare * 100.0),
             format("%d Hz mains hum carries %.0f %% of the sound: most likely a ground loop", f.humHz,
                    f.humShare * 100.0),
             std::nullopt, "", ""});
    }
}

// The level and the room: `source` is the input's own source, when the
// server has one that is not a monitor (the level mends change its volume).
void levelCauses(const LevelFigures& f, const SoundFigures& sound, const ServerSource* source,
                 std::vector<Cause>& causes)
{
    const std::optional<Level> level = judgeLevel(f, sound);
    const double peak = sound.room.speechPeakDbfs.value_or(f.peakDbfs);
    if (level == Level::low) {
        Cause low{"level-low",
                  format("电平太轻：峰值 %.1f dBFS，低于 %.0f dBFS", peak, kLevelLowPeakDbfs),
                  format("the level is low: the peaks reach %.1f dBFS, below %.0f dBFS", peak, kLevelLowPeakDbfs),
                  std::nullopt,
                  "",
                  ""};
        if (source) {
            const int wanted = volumeFor(source->volumePercent, kLevelTargetPeakDbfs - peak);
            const int target = std::min(wanted, kMaxVolumePercent);
            if (source->volumePercent >= kMaxVolumePercent) {
                low.chinese +=
                    format("；输入音量已是 %d%%：请靠近麦克风说话，或调高麦克风自身的增益", source->volumePercent);
                low.english += format("; the input's volume is already %d %%: speak closer, or raise the "
                                      "microphone's own gain",
                                      source->volumePercent);
            } else if (target <= 100) {
                low.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", target, {}};
                low.mendChinese = format("音量调到 %d%%", target);
                low.mendEnglish = format("raise the input's volume to %d %%", target);
            } else {
                low.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", target, {}};
                low.mendChinese = format("音量调到 %d%%（超过 100%% 是软件增益）", target);
                low.mendEnglish = format("raise the input's volume to %d %% (above 100 %% is software gain)", target);
            }
        }
        causes.push_back(std::move(low));
    }
    // Clipping is high too, and has its own cause and mend.
    if (level == Level::high && f.clipRuns == 0) {
        Cause high{"level-high",
                   format("电平太响：峰值 %.1f dBFS，高于 %.0f dBFS", peak, kLevelHighPeakDbfs),
                   format("the level is high: the peaks reach %.1f dBFS, above %.0f dBFS", peak, kLevelHighPeakDbfs),
                   std::nullopt,
                   "",
                   ""};
        if (source) {
            const int target = volumeFor(source->volumePercent, kLevelTargetPeakDbfs - peak);
            high.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", target, {}};
            high.mendChinese = format("音量调低到 %d%%", target);
            high.mendEnglish = format("lower the input's volume to %d %%", target);
        }
        causes.push_back(std::move(high));
    }
    const RoomToneFigures& room = sound.room;
    if (room.noiseFloorDbfs && room.floorIsNoise &&
        (*room.noiseFloorDbfs > kNoisyFloorDbfs || (room.snrDb && *room.snrDb < kNoisySnrDb))) {
        const std::string snrChinese =
            room.snrDb ? format("信噪比 %.0f dB", *room.snrDb) : std::string("没有高出底噪的声音");
        const std::string snrEnglish = room.snrDb ? format("a signal-to-noise ratio of %.0f dB", *room.snrDb)
                                                  : std::string("nothing heard above it");
        causes.push_back(
            {"noisy",
             format("噪声大：底噪 %.0f dBFS，%s。调低增益并靠近麦克风说话、换更安静的房间或用降噪输入会有帮助",
                    *room.noiseFloorDbfs, snrChinese.c_str()),
             format("noisy: a noise floor of %.0f dBFS, %s; lower the gain and speak closer, find a quieter room, "
                    "or use a noise-cancelling input",
                    *room.noiseFloorDbfs, snrEnglish.c_str()),
             std::nullopt, "", ""});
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
        const bool serverFound = !causes.empty();
        if (f.frames > 0 && judge(f) == Verdict::silent && !serverFound) {
            causes.push_back({"silent-no-cause", "无声音，未找到其他原因：请检查麦克风的硬件开关、连线和设备自身的增益",
                              "silent, with no other cause found: check the microphone's own switch, the cable and "
                              "the device's gain",
                              std::nullopt, "", ""});
        }
        const ServerSource* source =
            input.server ? input.server->source(input.inputName.empty() ? input.server->defaultSource : input.inputName)
                         : nullptr;
        if (f.clipRuns > 0) {
            Cause clipping{"clipping", "削波：请调低输入音量", "clipping: lower the input volume", std::nullopt, "",
                           ""};
            if (source && !source->monitor) {
                const int target = lowered(source->volumePercent, kClippingStepDb);
                clipping.mend = Mend{Mend::Kind::setSourceVolume, source->name, "", target, {}};
                clipping.mendChinese = format("音量调低到 %d%%", target);
                clipping.mendEnglish = format("lower the input's volume to %d %%", target);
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
    return std::any_of(causes.begin(), causes.end(), [](const Cause& c) { return c.mend.has_value(); });
}

} // namespace sg::monitor
