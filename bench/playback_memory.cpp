// Plays a WAV file through the sound player for a while and prints the
// process's peak resident memory beside the file's size: a take streamed
// from disk keeps the peak flat whatever its length. Run it through
// bench/playback_memory.sh with the test audio server.
#include "platform/audio/PulseSoundPlayer.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: playback_memory FILE SECONDS\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    const auto seconds = std::chrono::seconds(std::atoi(argv[2]));
    sg::audio::PulseSoundPlayer player;
    if (!player.play(file)) {
        std::fprintf(stderr, "playback_memory: cannot play %s\n", file.c_str());
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + seconds;
    while (std::chrono::steady_clock::now() < end && player.playingCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool stillPlaying = player.playingCount() > 0;
    player.stopAll();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-28s file %10.1f MiB  peak RSS %7.1f MiB%s\n", file.filename().c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / (1 << 20),
                static_cast<double>(usage.ru_maxrss) / 1024, stillPlaying ? "" : "  (played out)");
    return 0;
}
