/*
 * Lists each cause the diagnosis can report as a value, next to the exact Chinese and English
 * sentences expected for the cause and for its mend. The small inline builders exist so each row
 * reads as one line: causeOf joins an id with figures and an optional mend, named, atVolume and
 * peak fill single fields of the figures, and volumeMend and mendOf make mends aimed at the source
 * "mic". causeWords builds the whole table afresh on each call. In every row the Chinese and
 * English mend strings are either both empty or both filled, and they are empty exactly where the
 * cause carries no mend.
 */
#pragma once

// Every cause the diagnosis finds, as data, with the words the window
// (Chinese) and the terminal (English) have for it and for its mend: the
// one table both front ends' wording tests read.
#include "monitor/InputDiagnosis.h"

#include <optional>
#include <string>
#include <vector>

namespace sg::test {

// One row of the table; name labels the case, and the four strings are compared as whole
// sentences, so any change in punctuation or spacing of a front end's wording shows up here.
struct CauseWords {
    const char* name;
    monitor::Cause cause;
    std::string chinese;
    std::string chineseMend; // "" without a mend
    std::string english;
    std::string englishMend;
};

// The braces fill the cause's fields in order: id, figures, then the mend; with the defaults a
// cause carries no figures and no mend, as in "no microphone" or "input suspended".
inline monitor::Cause causeOf(const char* id, monitor::CauseFigures figures = {},
                              std::optional<audio::Mend> mend = std::nullopt)
{
    return {id, std::move(figures), std::move(mend)};
}

// name is the thing the cause is about (input, port, card) and other the alternative offered;
// either may be empty, as in "sound on another input", where only other is set.
inline monitor::CauseFigures named(std::string name, std::string other = {})
{
    monitor::CauseFigures f;
    f.name = std::move(name);
    f.other = std::move(other);
    return f;
}

// atMost marks the volume as already at its top, which switches the level-low wording to "already
// 150 %" with no mend, as the "level low at the most" row shows.
inline monitor::CauseFigures atVolume(int percent, bool atMost = false)
{
    monitor::CauseFigures f;
    f.volumePercent = percent;
    f.volumeAtMost = atMost;
    return f;
}

// Takes the figures by value so a peak can be added on top of other figures, for example
// atVolume(150, true) in the "level low at the most" row.
inline monitor::CauseFigures peak(double peakDbfs, double limitDbfs, monitor::CauseFigures f = {})
{
    f.peakDbfs = peakDbfs;
    f.limitDbfs = limitDbfs;
    return f;
}

// A source-volume mend on "mic" with no choice; the percentage is what appears in the mend
// sentence, such as 79 in "lower the input's volume to 79 %".
inline audio::Mend volumeMend(int percent)
{
    return {audio::Mend::Kind::setSourceVolume, "mic", "", percent, {}};
}

// The percentage is fixed at 100, which is why the "stream volume low" row expects "set this
// program's capture volume to 100 %".
inline audio::Mend mendOf(audio::Mend::Kind kind, std::string choice = {})
{
    return {kind, "mic", std::move(choice), 100, {}};
}

inline std::vector<CauseWords> causeWords()
{
    using K = audio::Mend::Kind;
    // Channel 1 names the right channel and 0 the left, matching the "right channel silent" and
    // "left channel silent" rows.
    monitor::CauseFigures right;
    right.channel = 1;
    monitor::CauseFigures left;
    left.channel = 0;
    monitor::CauseFigures offset;
    // A fraction of full scale: -0.05 must appear as "-5.0 %" with one decimal.
    offset.dcOffset = -0.05;
    monitor::CauseFigures hum;
    hum.humHz = 50;
    // humShare 0.904 must appear as a whole percentage, "90 %", while humHz 50 appears unchanged.
    hum.humShare = 0.904;
    monitor::CauseFigures noisy;
    // Both figures are shown rounded to whole decibels: -35.2 becomes -35 dBFS and 12.4 becomes 12
    // dB.
    noisy.noiseFloorDbfs = -35.2;
    noisy.snrDb = 12.4;
    monitor::CauseFigures noisyOnly = noisy;
    // Without a signal-to-noise ratio the wording switches to "nothing heard above it" in place of
    // the ratio.
    noisyOnly.snrDb.reset();
    // The same advice ends both noisy rows, after "。" in Chinese and after "; " in English.
    const char* const noisyChinese = "调低增益并靠近麦克风说话、换更安静的房间或用降噪输入会有帮助";
    const char* const noisyEnglish =
        "lower the gain and speak closer, find a quieter room, or use a noise-cancelling input";
    // Peaks keep one decimal (-47.94 gives -47.9, -1.04 gives -1.0) while limits drop it (-30.0
    // gives -30); a volume above 100 % adds the software-gain remark, and the two clipping rows
    // differ only in the mend.
    return {
        {"no microphone", causeOf("no-microphone"), "没有麦克风：声音服务器只有输出的监视源", "",
         "no microphone: the server has no input other than monitors of outputs", ""},
        {"monitor source",
         causeOf("monitor-source", named("Monitor of Speakers", "Mic"), mendOf(K::useRealInput, "mic")),
         "正在使用输出的监视源“Monitor of Speakers”：听到的是播放的声音，不是麦克风", "改用“Mic”",
         "the input \"Monitor of Speakers\" is the monitor of an output: it hears what is played, not the microphone",
         "use \"Mic\" instead"},
        // A description is no pattern: what looks like a figure in it stays.
        {"names with percent signs", causeOf("monitor-source", named("Out %1 %2", "In %1"), mendOf(K::useRealInput)),
         "正在使用输出的监视源“Out %1 %2”：听到的是播放的声音，不是麦克风", "改用“In %1”",
         "the input \"Out %1 %2\" is the monitor of an output: it hears what is played, not the microphone",
         "use \"In %1\" instead"},
        {"source muted", causeOf("source-muted", {}, mendOf(K::unmuteSource)), "输入在声音服务器中已静音", "取消静音",
         "the input is muted in the sound server", "unmute the input"},
        {"source volume low", causeOf("source-volume-low", atVolume(7), volumeMend(100)), "输入音量只有 7%",
         "音量调到 100%", "the input's volume is only 7 %", "set the input's volume to 100 %"},
        {"stream muted", causeOf("stream-muted", {}, mendOf(K::unmuteStreams)), "本程序的录音流在声音服务器中被静音",
         "取消本程序的静音", "this program's capture stream is muted in the sound server",
         "unmute this program's capture stream"},
        {"stream volume low", causeOf("stream-volume-low", atVolume(3), mendOf(K::setStreamVolume)),
         "本程序的录音流音量只有 3%", "本程序的音量调到 100%", "this program's capture stream is turned down to 3 %",
         "set this program's capture volume to 100 %"},
        {"port unplugged", causeOf("port-unplugged", named("Headset", "Internal"), mendOf(K::switchPort, "internal")),
         "输入端口“Headset”未插入，可换到“Internal”", "换到端口“Internal”",
         "the input's port \"Headset\" is not plugged in; \"Internal\" is available",
         "switch to the port \"Internal\""},
        {"port unplugged, no other", causeOf("port-unplugged", named("Headset")), "输入端口“Headset”未插入", "",
         "the input's port \"Headset\" is not plugged in", ""},
        {"profile without input",
         causeOf("profile-without-input", named("USB Mic", "Duplex"), mendOf(K::switchProfile, "duplex")),
         "声卡“USB Mic”的配置没有输入，可切换到“Duplex”", "声卡切换到“Duplex”",
         "the card \"USB Mic\" is on a profile without input; \"Duplex\" has one",
         "switch the card to the profile \"Duplex\""},
        {"input suspended", causeOf("input-suspended"), "输入处于挂起或出错状态，录音时也没有恢复", "",
         "the input is suspended or failed and stays so while this program captures", ""},
        {"sound on another input",
         causeOf("sound-on-other-input", named("", "Webcam"), mendOf(K::useRealInput, "webcam")),
         "这个输入没有声音，“Webcam”有声音", "改用“Webcam”", "this input hears nothing while \"Webcam\" hears sound",
         "use \"Webcam\" instead"},
        {"left channel silent", causeOf("one-channel-silent", left), "左声道无声音，右声道有声音", "",
         "the left channel is silent while the right one carries the sound", ""},
        {"right channel silent", causeOf("one-channel-silent", right), "右声道无声音，左声道有声音", "",
         "the right channel is silent while the left one carries the sound", ""},
        {"dc offset", causeOf("dc-offset", offset), "直流偏移 -5.0%（满幅度）", "",
         "a constant (DC) offset of -5.0 % of full scale", ""},
        {"hum", causeOf("hum", hum), "50 Hz 交流声占声音的 90%：多为接地环路，请检查电源和连线", "",
         "50 Hz mains hum carries 90 % of the sound: most likely a ground loop", ""},
        {"silent, no cause", causeOf("silent-no-cause"),
         "无声音，未找到其他原因：请检查麦克风的硬件开关、连线和设备自身的增益", "",
         "silent, with no other cause found: check the microphone's own switch, the cable and the device's gain", ""},
        {"clipping", causeOf("clipping", {}, volumeMend(79)), "削波：请调低输入音量", "音量调低到 79%",
         "clipping: lower the input volume", "lower the input's volume to 79 %"},
        {"clipping on a monitor", causeOf("clipping"), "削波：请调低输入音量", "", "clipping: lower the input volume",
         ""},
        {"level low", causeOf("level-low", peak(-47.94, -30.0), volumeMend(80)),
         "电平太轻：峰值 -47.9 dBFS，低于 -30 dBFS", "音量调到 80%",
         "the level is low: the peaks reach -47.9 dBFS, below -30 dBFS", "raise the input's volume to 80 %"},
        {"level low, software gain", causeOf("level-low", peak(-47.94, -30.0), volumeMend(150)),
         "电平太轻：峰值 -47.9 dBFS，低于 -30 dBFS", "音量调到 150%（超过 100% 是软件增益）",
         "the level is low: the peaks reach -47.9 dBFS, below -30 dBFS",
         "raise the input's volume to 150 % (above 100 % is software gain)"},
        {"level low at the most", causeOf("level-low", peak(-47.94, -30.0, atVolume(150, true))),
         "电平太轻：峰值 -47.9 dBFS，低于 -30 dBFS；输入音量已是 150%：请靠近麦克风说话，或调高麦克风自身的增益", "",
         "the level is low: the peaks reach -47.9 dBFS, below -30 dBFS; the input's volume is already 150 %: speak "
         "closer, or raise the microphone's own gain",
         ""},
        {"level low from a file", causeOf("level-low", peak(-50.0, -30.0)), "电平太轻：峰值 -50.0 dBFS，低于 -30 dBFS",
         "", "the level is low: the peaks reach -50.0 dBFS, below -30 dBFS", ""},
        {"level high", causeOf("level-high", peak(-1.04, -3.0), volumeMend(66)),
         "电平太响：峰值 -1.0 dBFS，高于 -3 dBFS", "音量调低到 66%",
         "the level is high: the peaks reach -1.0 dBFS, above -3 dBFS", "lower the input's volume to 66 %"},
        {"noisy", causeOf("noisy", noisy), std::string("噪声大：底噪 -35 dBFS，信噪比 12 dB。") + noisyChinese, "",
         std::string("noisy: a noise floor of -35 dBFS, a signal-to-noise ratio of 12 dB; ") + noisyEnglish, ""},
        {"noisy, nothing above the floor", causeOf("noisy", noisyOnly),
         std::string("噪声大：底噪 -35 dBFS，没有高出底噪的声音。") + noisyChinese, "",
         std::string("noisy: a noise floor of -35 dBFS, nothing heard above it; ") + noisyEnglish, ""},
    };
}

} // namespace sg::test
