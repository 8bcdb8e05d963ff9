/*
 * Turns a diagnosed cause into the window's words: the tooltip line (causeText) and the label of
 * the menu entry that mends it (mendText). Both functions test the cause's string id against a
 * fixed list in order, and the first match wins. They fill the translated template from the
 * cause's figures, and mendText also uses the mend's volume. Where one id has two texts, the
 * narrower test comes first. An id that no test matches comes back as the id itself, so a new
 * cause shows its raw id rather than nothing.
 */
#include "app/CauseText.h"

#include <QCoreApplication>

namespace sg::app {

namespace {

// The figures keep the formats of every language: one decimal, or none.
QString decimals(double value, int places)
{
    // Fixed notation with `places` digits after the point, so -42.37 with one place gives "-42.4"
    // and -30.0 with none gives "-30". QString::number ignores the locale, so the point is always
    // '.'.
    return QString::number(value, 'f', places);
}

QString nameText(const std::string& name)
{
    // Server names arrive as UTF-8 std::string; fromStdString decodes them, and an empty name
    // gives an empty argument.
    return QString::fromStdString(name);
}

QString levelLowText(const monitor::CauseFigures& f)
{
    // With volumeAtMost set, the longer text also names the input volume (%3), because raising it
    // further is no longer the advice.
    if (f.volumeAtMost)
        return QCoreApplication::translate(
                   "CauseText",
                   "电平太轻：峰值 %1 dBFS，低于 %2 dBFS；输入音量已是 %3%：请靠近麦克风说话，或调高麦克风自身的增益")
            .arg(decimals(f.peakDbfs, 1), decimals(f.limitDbfs, 0), QString::number(f.volumePercent));
    return QCoreApplication::translate("CauseText", "电平太轻：峰值 %1 dBFS，低于 %2 dBFS")
        .arg(decimals(f.peakDbfs, 1), decimals(f.limitDbfs, 0));
}

QString noisyText(const monitor::CauseFigures& f)
{
    // snrDb is optional and is dereferenced only when present; without it, the text says that no
    // sound rose above the floor.
    if (f.snrDb)
        return QCoreApplication::translate("CauseText", "噪声大：底噪 %1 dBFS，信噪比 %2 dB。"
                                                        "调低增益并靠近麦克风说话、换更安静的房间或用降噪输入会有帮助")
            .arg(decimals(f.noiseFloorDbfs, 0), decimals(*f.snrDb, 0));
    return QCoreApplication::translate("CauseText", "噪声大：底噪 %1 dBFS，没有高出底噪的声音。"
                                                    "调低增益并靠近麦克风说话、换更安静的房间或用降噪输入会有帮助")
        .arg(decimals(f.noiseFloorDbfs, 0));
}

} // namespace

QString causeText(const monitor::Cause& cause)
{
    const monitor::CauseFigures& f = cause.figures;
    const std::string& id = cause.id;
    // The ids are compared one by one, top to bottom, and the first match returns.
    if (id == "no-microphone")
        return QCoreApplication::translate("CauseText", "没有麦克风：声音服务器只有输出的监视源");
    if (id == "monitor-source")
        return QCoreApplication::translate("CauseText", "正在使用输出的监视源“%1”：听到的是播放的声音，不是麦克风")
            .arg(nameText(f.name));
    if (id == "source-muted")
        return QCoreApplication::translate("CauseText", "输入在声音服务器中已静音");
    if (id == "source-volume-low")
        return QCoreApplication::translate("CauseText", "输入音量只有 %1%").arg(f.volumePercent);
    if (id == "stream-muted")
        return QCoreApplication::translate("CauseText", "本程序的录音流在声音服务器中被静音");
    if (id == "stream-volume-low")
        return QCoreApplication::translate("CauseText", "本程序的录音流音量只有 %1%").arg(f.volumePercent);
    // The variant that offers another port must stay above the plain "port-unplugged" test, or it
    // would never be reached.
    if (id == "port-unplugged" && !f.other.empty())
        return QCoreApplication::translate("CauseText", "输入端口“%1”未插入，可换到“%2”")
            .arg(nameText(f.name), nameText(f.other));
    if (id == "port-unplugged")
        return QCoreApplication::translate("CauseText", "输入端口“%1”未插入").arg(nameText(f.name));
    if (id == "profile-without-input")
        return QCoreApplication::translate("CauseText", "声卡“%1”的配置没有输入，可切换到“%2”")
            .arg(nameText(f.name), nameText(f.other));
    if (id == "input-suspended")
        return QCoreApplication::translate("CauseText", "输入处于挂起或出错状态，录音时也没有恢复");
    if (id == "sound-on-other-input")
        return QCoreApplication::translate("CauseText", "这个输入没有声音，“%1”有声音").arg(nameText(f.other));
    // Channel 0 reads as the left channel is silent; any other channel value falls to the
    // right-channel text below.
    if (id == "one-channel-silent" && f.channel == 0)
        return QCoreApplication::translate("CauseText", "左声道无声音，右声道有声音");
    if (id == "one-channel-silent")
        return QCoreApplication::translate("CauseText", "右声道无声音，左声道有声音");
    // dcOffset is a share of full scale: 0.0123 becomes "1.2".
    if (id == "dc-offset")
        return QCoreApplication::translate("CauseText", "直流偏移 %1%（满幅度）").arg(decimals(f.dcOffset * 100.0, 1));
    // humShare is a share too: 0.256 becomes "26".
    if (id == "hum")
        return QCoreApplication::translate("CauseText", "%1 Hz 交流声占声音的 %2%：多为接地环路，请检查电源和连线")
            .arg(QString::number(f.humHz), decimals(f.humShare * 100.0, 0));
    if (id == "silent-no-cause")
        return QCoreApplication::translate("CauseText",
                                           "无声音，未找到其他原因：请检查麦克风的硬件开关、连线和设备自身的增益");
    if (id == "clipping")
        return QCoreApplication::translate("CauseText", "削波：请调低输入音量");
    if (id == "level-low")
        return levelLowText(f);
    if (id == "level-high")
        return QCoreApplication::translate("CauseText", "电平太响：峰值 %1 dBFS，高于 %2 dBFS")
            .arg(decimals(f.peakDbfs, 1), decimals(f.limitDbfs, 0));
    if (id == "noisy")
        return noisyText(f);
    // Fallback for unknown ids.
    return QString::fromStdString(id);
}

QString mendText(const monitor::Cause& cause)
{
    // An empty string means the cause has no menu entry.
    if (!cause.mend)
        return {};
    const std::string& id = cause.id;
    // Built once for all branches; only the entries that switch input, port or card profile use
    // it.
    const QString other = nameText(cause.figures.other);
    const int volume = cause.mend->volumePercent;
    if (id == "monitor-source" || id == "sound-on-other-input")
        return QCoreApplication::translate("CauseText", "改用“%1”").arg(other);
    if (id == "source-muted")
        return QCoreApplication::translate("CauseText", "取消静音");
    if (id == "stream-muted")
        return QCoreApplication::translate("CauseText", "取消本程序的静音");
    if (id == "stream-volume-low")
        return QCoreApplication::translate("CauseText", "本程序的音量调到 %1%").arg(volume);
    if (id == "port-unplugged")
        return QCoreApplication::translate("CauseText", "换到端口“%1”").arg(other);
    if (id == "profile-without-input")
        return QCoreApplication::translate("CauseText", "声卡切换到“%1”").arg(other);
    // Above 100% takes this text, which says the excess is software gain: 150 lands here, while 80
    // falls through to the general level-low text below.
    if (id == "level-low" && volume > 100)
        return QCoreApplication::translate("CauseText", "音量调到 %1%（超过 100% 是软件增益）").arg(volume);
    if (id == "source-volume-low" || id == "level-low")
        return QCoreApplication::translate("CauseText", "音量调到 %1%").arg(volume);
    if (id == "level-high" || id == "clipping")
        return QCoreApplication::translate("CauseText", "音量调低到 %1%").arg(volume);
    // A mend whose id has no text shows the raw id.
    return QString::fromStdString(id);
}

} // namespace sg::app
