#pragma once

#include "platform/audio/SoundPlayer.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace sg::audio {

// A player that plays nothing and remembers what it was asked: for tests and
// for runs without an audio server. Accepts exactly the files the real player
// accepts as WAV files.
class RecordingSoundPlayer : public SoundPlayer {
public:
    bool play(const std::filesystem::path& file) override
    {
        const bool accepted = WavFrameReader::open(file).has_value();
        std::lock_guard lock(mutex_);
        played_.push_back(file);
        if (accepted) {
            accepted_.push_back(file);
            playing_ = true;
        }
        return accepted;
    }
    void stopAll() override
    {
        std::lock_guard lock(mutex_);
        ++stopAllCount_;
        playing_ = false;
    }
    // From an accepted play() until stopAll() or playedOut().
    bool playing() const override
    {
        std::lock_guard lock(mutex_);
        return playing_;
    }
    // The sounds come to their end.
    void playedOut()
    {
        std::lock_guard lock(mutex_);
        playing_ = false;
    }

    // Every path given to play(), in order, accepted or not.
    [[nodiscard]] std::vector<std::filesystem::path> played() const
    {
        std::lock_guard lock(mutex_);
        return played_;
    }
    // The paths play() returned true for.
    [[nodiscard]] std::vector<std::filesystem::path> accepted() const
    {
        std::lock_guard lock(mutex_);
        return accepted_;
    }
    [[nodiscard]] int stopAllCount() const
    {
        std::lock_guard lock(mutex_);
        return stopAllCount_;
    }

private:
    mutable std::mutex mutex_; // guards played_, accepted_, stopAllCount_, playing_
    std::vector<std::filesystem::path> played_;
    std::vector<std::filesystem::path> accepted_;
    int stopAllCount_ = 0;
    bool playing_ = false;
};

} // namespace sg::audio
