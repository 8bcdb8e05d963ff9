/*
 * Gathers why a check heard what it heard, and acts on it. findCauses reads the server's state of
 * device 0 and the other inputs' levels, then passes them with the sound's figures to the
 * diagnosis. applyMends carries out each cause's mend and waits for the server to report the
 * change. The print and JSON helpers render causes and mend results. Each server part may be
 * absent, and each step does without it when the system has none.
 */
#include "CheckCauses.h"

#include "CauseText.h"
#include "JsonText.h"
#include "platform/audio/InputLevels.h"
#include "platform/audio/InputServerState.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace sg::cli {

namespace {

// How long the check waits for the server to tell the news of the last
// moments, and for it to carry out one mend.
constexpr std::chrono::milliseconds kSettleWait{500};
constexpr std::chrono::milliseconds kMendWait{1500};

} // namespace

WatchedInputs::WatchedInputs(audio::WaveInSystem& system) : levels_(system.inputLevels())
{
    // A system without input levels leaves levels_ null, and the destructor then has nothing to
    // unwatch.
    if (levels_)
        levels_->watch();
}

WatchedInputs::~WatchedInputs()
{
    if (levels_)
        levels_->unwatch();
}

std::vector<monitor::Cause> findCauses(audio::WaveInSystem& system, const std::optional<monitor::LevelFigures>& figures,
                                       std::chrono::milliseconds heard,
                                       const std::optional<monitor::SoundFigures>& sound)
{
    std::optional<audio::InputServerState> state;
    if (audio::ServerInputControl* control = system.serverInput()) {
        (void)control->settle(kSettleWait);
        state = control->state();
    }
    std::optional<std::vector<audio::InputLevel>> levels;
    if (audio::InputLevels* watched = system.inputLevels())
        levels = watched->levels(heard);
    // Absent state or levels are passed as null pointers, so the diagnosis runs on whatever the
    // system could give.
    return monitor::diagnose(
        {state ? &*state : nullptr, system.deviceId(0), figures, sound, levels ? &*levels : nullptr});
}

std::vector<MendResult> applyMends(audio::WaveInSystem& system, const std::vector<monitor::Cause>& causes)
{
    std::vector<MendResult> results;
    audio::ServerInputControl* control = system.serverInput();
    // The generation before any mend is the mark the wait below compares against; with no server
    // control it is 0 and unused.
    const std::uint64_t before = control ? control->generation() : 0;
    for (const monitor::Cause& cause : causes) {
        if (!cause.mend)
            continue;
        // Without a server control each mend is reported as not done, yet still listed; a cause
        // without a mend adds no result.
        const bool done = control && control->apply(*cause.mend, kMendWait);
        results.push_back({cause.id, mendText(cause), done});
    }
    // The server announces a change just after it answered: wait for that
    // news, so the next listening opens what the server holds now.
    if (control && !results.empty()) {
        const auto until = std::chrono::steady_clock::now() + kSettleWait;
        // Polls every 10 ms until the generation moves or the settle wait runs out, then settles
        // once more.
        while (control->generation() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        (void)control->settle(kSettleWait);
    }
    return results;
}

void printCauses(const std::vector<monitor::Cause>& causes)
{
    for (const monitor::Cause& cause : causes) {
        std::printf("cause: %s (%s)\n", causeText(cause).c_str(), cause.id.c_str());
        if (cause.mend)
            std::printf("  fix: %s (songguo-mic check --fix)\n", mendText(cause).c_str());
    }
}

void printMends(const std::vector<MendResult>& mends)
{
    for (const MendResult& mend : mends)
        std::printf("%s: %s\n", mend.done ? "fixed" : "could not fix", mend.fix.c_str());
}

std::string causesJson(const std::vector<monitor::Cause>& causes, const std::vector<MendResult>* mends)
{
    // The leading comma lets the text follow other keys of an open object; no causes give
    // ,"causes":[] and a null mends pointer leaves out the "fixed" key.
    std::string json = ",\"causes\":[";
    for (std::size_t i = 0; i < causes.size(); ++i) {
        const monitor::Cause& cause = causes[i];
        json += (i ? "," : "");
        json += "{\"id\":" + jsonString(cause.id) + ",\"text\":" + jsonString(causeText(cause)) +
                ",\"fix\":" + (cause.mend ? jsonString(mendText(cause)) : std::string("null")) + "}";
    }
    json += "]";
    if (mends) {
        json += ",\"fixed\":[";
        for (std::size_t i = 0; i < mends->size(); ++i) {
            const MendResult& mend = (*mends)[i];
            json += (i ? "," : "");
            json += "{\"id\":" + jsonString(mend.id) + ",\"fix\":" + jsonString(mend.fix) +
                    ",\"done\":" + (mend.done ? "true" : "false") + "}";
        }
        json += "]";
    }
    return json;
}

} // namespace sg::cli
