#pragma once

#include "Arguments.h"
#include "ChosenInput.h"
#include "ListenLoop.h"

#include "record/WaveRecord.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sg::cli {

// One take of `record`, from its start to what it says at the end. FILE
// itself is the spool: a valid WAV at every moment, its header rewritten at
// every sync. A FILE that exists (--force) is replaced only once the first
// frames are durable: until then the take spools to a hidden file beside it.
// A take that ends before any sound came leaves no file (and the FILE it was
// to replace as it was).
class TerminalTake {
public:
    TerminalTake(const CommandLine& line, const ChosenInput& input);

    // Starts the capture; false when it cannot start (report() says why).
    bool start();
    // One wake-up during the take: gives the spool its name once frames are
    // durable and tells of a write error once. The longest the take may wait
    // until the next, or nullopt when it must end (no name could be had).
    [[nodiscard]] std::optional<std::chrono::milliseconds> poll();
    // The frames taken in and the input's health, for the listening loop.
    [[nodiscard]] ListenInput input();
    // The frames --seconds asks for; nullopt without it.
    [[nodiscard]] std::optional<std::uint64_t> wantedFrames() const;
    [[nodiscard]] int sampleRate() const { return format_.sampleRate; }
    // Ends the capture as the loop ended (`how`) and saves the take.
    void finish(const ListenResult& how);
    // Says what became of the take (stdout, stderr); its exit code.
    [[nodiscard]] int report() const;

    // "Recording to ..." on stderr, once the take runs.
    void announce() const;

private:
    bool failed(int exitCode, std::string message);
    void finishEmpty(const ListenResult& how);

    const CommandLine& line_;
    const ChosenInput& chosen_;
    const std::filesystem::path path_;
    const audio::PcmFormat format_;
    const bool replacing_; // FILE existed: the take spools beside it until frames are durable
    record::WaveRecord recorder_;
    std::shared_ptr<record::TakeSpool> spool_;
    bool placed_ = false;     // the spool has its final name
    bool movedAside_ = false; // ... NAME-N, since FILE appeared meanwhile
    bool writeErrorTold_ = false;
    std::string placeError_;

    // What finish() found, for report().
    int exitCode_ = 0;
    std::string error_;    // the last line on stderr, when the take failed
    std::string saved_;    // stdout's "Saved ..." line; empty when nothing was saved
    std::string warnings_; // whole lines for stderr before the error
};

} // namespace sg::cli
