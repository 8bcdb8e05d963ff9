// Writes the seed corpus of fuzz_spool_recovery into the folder it is given:
// spools written by the program's own TakeSpool and copied as a crash would
// leave them (after a sync, between syncs, cut inside a frame or the header),
// an empty one and a finished one.
//   make_spool_corpus tests/fuzz/corpus/spool_recovery
#include "record/CWave.h"
#include "record/TakeSpool.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using namespace sg::record;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;

Bytes readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const Bytes& bytes, std::size_t length)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
}

WaveFormatEx formatOf(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    CWave wave;
    wave.SetFormat(channels, rate, bits);
    return wave.GetFormat();
}

void push(TakeSpool& spool, std::size_t frames, std::size_t firstByte)
{
    std::vector<std::byte> bytes(frames * spool.Format().nBlockAlign);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::byte>((firstByte + i) * 7 + 3);
    spool.Push(bytes.data(), bytes.size());
}

void waitForSync(const TakeSpool& spool, std::uint64_t frames)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (spool.DurableFrames() < frames && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A take of `frames` frames, copied while it is live (as a kill leaves it)
// once they are durable, and again after `more` frames that are not yet.
void killedTake(const fs::path& out, const std::string& name, const WaveFormatEx& format, std::size_t frames,
                std::size_t more)
{
    const fs::path path = out / (name + ".tmp");
    TakeSpool spool(path, format);
    push(spool, frames, 0);
    waitForSync(spool, frames);
    const Bytes synced = readAll(path);
    writeAll(out / (name + "_killed.spool"), synced, synced.size());
    push(spool, more, frames * format.nBlockAlign);
    std::this_thread::sleep_for(TakeSpool::kSyncPeriod / 2);
    const Bytes between = readAll(path);
    writeAll(out / (name + "_killed_between_syncs.spool"), between, between.size());
    writeAll(out / (name + "_cut_in_a_frame.spool"), synced, synced.size() - 1);
    spool.Finish();
    const Bytes finished = readAll(path);
    writeAll(out / (name + "_finished.spool"), finished, finished.size());
    fs::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_spool_corpus FOLDER\n");
        return 64;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    killedTake(out, "stereo16_44100", formatOf(2, 44100, 16), 300, 40);
    killedTake(out, "mono8_8000", formatOf(1, 8000, 8), 200, 30);
    {
        TakeSpool spool(out / "tmp", formatOf(1, 11025, 16));
        const Bytes header = readAll(out / "tmp");
        writeAll(out / "mono16_header_only.spool", header, header.size());
        writeAll(out / "mono16_cut_in_the_header.spool", header, header.size() - 7);
    }
    fs::remove(out / "tmp");
    return 0;
}
