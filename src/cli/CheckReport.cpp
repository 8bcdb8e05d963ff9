/*
 * Shapes a check's report for output. checkJson writes one JSON object, with null for each figure
 * the report lacks, and printCheckText writes the same figures as lines of text. checkExitCode
 * turns the report into the process's exit code. dbfsText is the number format both outputs share,
 * and the causes part comes from the CheckCauses helpers.
 */
#include "CheckReport.h"

#include "ExitCodes.h"
#include "JsonText.h"

#include <cstdio>
#include <string_view>

namespace sg::cli {

using monitor::Verdict;

namespace {

std::string numberJson(const std::optional<double>& value)
{
    // Decibel figures in JSON use two decimals and go through dbfsText, so a negative zero prints
    // as 0.00.
    return value ? dbfsText(*value, 2) : std::string("null");
}

std::string stringJson(const std::optional<std::string>& text)
{
    return text ? jsonString(*text) : std::string("null");
}

template <typename T> std::string integerJson(const std::optional<T>& value)
{
    return value ? std::to_string(*value) : std::string("null");
}

std::string figureText(const std::optional<double>& value, const char* unit)
{
    return value ? dbfsText(*value, 1) + " " + unit : std::string("unknown");
}

std::optional<monitor::Level> levelOf(const CheckReport& report)
{
    // A level is judged only when both the totals and the sound figures exist; a report made for a
    // missing device has neither.
    if (!report.total || !report.sound)
        return std::nullopt;
    return monitor::judgeLevel(*report.total, *report.sound);
}

} // namespace

std::string dbfsText(double dbfs, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, dbfs);
    const std::string_view digits(text);
    // A rounded value that is zero but carries a minus sign loses the sign: -0.04 at one decimal
    // prints "-0.0" and becomes "0.0".
    if (digits.front() == '-' && digits.find_first_of("123456789") == std::string_view::npos)
        return text + 1;
    return text;
}

std::string checkJson(const CheckReport& r)
{
    const std::optional<monitor::LevelFigures>& t = r.total;
    // Without sound figures, the loudness and room parts use default-constructed figures, so their
    // keys are still written.
    const monitor::LoudnessFigures loudness = r.sound ? r.sound->loudness : monitor::LoudnessFigures{};
    const monitor::RoomToneFigures room = r.sound ? r.sound->room : monitor::RoomToneFigures{};
    std::optional<double> seconds;
    if (t && r.format)
        seconds = static_cast<double>(t->frames) / r.format->sampleRate;
    char secondsText[32] = "null";
    if (seconds)
        std::snprintf(secondsText, sizeof secondsText, "%.3f", *seconds);
    const std::optional<monitor::Level> level = levelOf(r);

    std::string json = std::string("{\"verdict\":\"") + verdictWord(r.verdict) + "\"";
    json += ",\"error\":" + stringJson(r.error);
    json += ",\"peak_dbfs\":" + numberJson(t ? std::optional(t->peakDbfs) : std::nullopt);
    json += ",\"rms_dbfs\":" + numberJson(t ? std::optional(t->rmsDbfs) : std::nullopt);
    json += ",\"clipped_runs\":" + integerJson(t ? std::optional(t->clipRuns) : std::nullopt);
    json += std::string(",\"seconds\":") + secondsText;
    json += ",\"frames\":" + integerJson(t ? std::optional(t->frames) : std::nullopt);
    json += ",\"sample_rate\":" + integerJson(r.format ? std::optional(r.format->sampleRate) : std::nullopt);
    json += ",\"channels\":" + integerJson(r.format ? std::optional(r.format->channels) : std::nullopt);
    json += ",\"device\":" + stringJson(r.device);
    json += ",\"file\":" + stringJson(r.file);
    json += ",\"loudness\":{\"momentary_lufs\":" + numberJson(loudness.momentaryLufs) +
            ",\"short_term_lufs\":" + numberJson(loudness.shortTermLufs) +
            ",\"integrated_lufs\":" + numberJson(loudness.integratedLufs) +
            ",\"range_lu\":" + numberJson(loudness.rangeLu) +
            ",\"true_peak_dbtp\":" + numberJson(loudness.truePeakDbtp) + "}";
    json += ",\"noise_floor_dbfs\":" + numberJson(room.noiseFloorDbfs);
    json += ",\"speech_dbfs\":" + numberJson(room.speechDbfs);
    json += ",\"snr_db\":" + numberJson(room.snrDb);
    json += ",\"level\":" + (level ? jsonString(monitor::levelWord(*level)) : std::string("null"));
    // Appends the causes and, when mends is set, the fixed list before the object is closed.
    json += causesJson(r.causes, r.mends);
    return json + "}";
}

void printCheckText(const CheckReport& r)
{
    // A report without totals, as for a missing device, prints only its verdict and its error.
    if (!r.total) {
        std::printf("verdict: %s (%s)\n", verdictWord(r.verdict), r.error.value_or("").c_str());
        return;
    }
    const monitor::LevelFigures& t = *r.total;
    // Without a format, the heard seconds print as 0.00.
    const double heard = r.format ? static_cast<double>(t.frames) / r.format->sampleRate : 0.0;
    // The line names the file, else the device, else nothing.
    std::printf("%s: peak %s dBFS, rms %s dBFS, %llu clipped runs in %.2f s\n",
                r.file.value_or(r.device.value_or("")).c_str(), dbfsText(t.peakDbfs, 1).c_str(),
                dbfsText(t.rmsDbfs, 1).c_str(), static_cast<unsigned long long>(t.clipRuns), heard);
    if (r.sound) {
        const monitor::LoudnessFigures& l = r.sound->loudness;
        const monitor::RoomToneFigures& room = r.sound->room;
        std::printf("loudness: momentary %s, short-term %s, integrated %s, range %s, true peak %s\n",
                    figureText(l.momentaryLufs, "LUFS").c_str(), figureText(l.shortTermLufs, "LUFS").c_str(),
                    figureText(l.integratedLufs, "LUFS").c_str(), figureText(l.rangeLu, "LU").c_str(),
                    figureText(l.truePeakDbtp, "dBTP").c_str());
        std::printf("noise floor: %s, speech %s, signal-to-noise %s\n", figureText(room.noiseFloorDbfs, "dBFS").c_str(),
                    figureText(room.speechDbfs, "dBFS").c_str(), figureText(room.snrDb, "dB").c_str());
        const std::optional<monitor::Level> level = levelOf(r);
        std::printf("level: %s\n", level ? monitor::levelWord(*level) : "none (nothing heard)");
    }
    printCauses(r.causes);
    std::printf("verdict: %s\n", verdictWord(r.verdict));
}

int checkExitCode(const CheckReport& r)
{
    // When silentWithMend holds for the totals and causes, its exit code is returned before the
    // verdict is looked at.
    if (r.total && monitor::silentWithMend(*r.total, r.causes))
        return kExitMendable;
    switch (r.verdict) {
    case Verdict::signal: return kExitOk;
    case Verdict::silent: return kExitSilent;
    case Verdict::clipping: return kExitClipping;
    case Verdict::noDevice: return kExitNoDevice;
    }
    // Reached only for a verdict value outside the four named cases.
    return kExitOk;
}

} // namespace sg::cli
