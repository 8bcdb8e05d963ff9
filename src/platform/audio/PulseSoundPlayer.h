#pragma once

#include "SoundPlayer.h"

#include <memory>
#include <string>

namespace sg::audio {

// The sound player on PulseAudio: one threaded main loop and one server
// connection per player (a PulseCore, as the input has), made on the first
// play; one playback stream per sound, read from its file in small pieces as
// the server asks (memory stays flat for a take of any length), which frees
// itself once the server has played it out.
//
// Without a reachable server, play() returns false: at once when nothing
// listens on the server's socket, after at most about 1.5 s
// (PulseCore::kConnectTimeout) when something does but never answers. A lost server is connected again on the next
// play. Every member may be called from any thread.
class PulseSoundPlayer final : public SoundPlayer {
public:
    explicit PulseSoundPlayer(std::string applicationName = "songguo-mic");
    ~PulseSoundPlayer() override; // stops every sound
    PulseSoundPlayer(const PulseSoundPlayer&) = delete;
    PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

    bool play(const std::filesystem::path& file) override;
    void stopAll() override;
    bool playing() const override { return playingCount() > 0; }
    void setStreamNames(const StreamNames& names) override;

    // Sounds started and not yet played out or stopped.
    [[nodiscard]] int playingCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sg::audio
