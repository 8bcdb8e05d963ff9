// Feeds arbitrary bytes to the chunk walk of the player and of CWave: its
// three forms (memory, ReadAt, stream) must find the same chunks, the data
// they find must lie within the file, and the player's loading (in memory,
// whole from a file, and in pieces) must give the same whole frames of a
// format it can play, taken from where the chunks say.
#include "FuzzFiles.h"

#include "platform/audio/SoundPlayer.h"
#include "platform/audio/WavChunks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using namespace sg::audio;

namespace {

void checkWithinFile(const WavChunks& c, std::uint64_t size)
{
    constexpr std::uint64_t kFirstChunkBody = 12 + 8;
    constexpr std::uint64_t kFormatBody = 16;
    if (c.dataOffset < kFirstChunkBody || c.dataOffset > size || c.dataLength > size - c.dataOffset ||
        c.dataLength > c.declaredDataLength)
        std::abort();
    if (c.formatChunkOffset < 12 || c.formatChunkOffset + 8 + kFormatBody > size || c.formatChunkLength < kFormatBody)
        std::abort();
    if (!c.rf64 && c.ds64ChunkLength != 0)
        std::abort();
}

void checkPlayable(const WavSound& sound, const WavChunks& c, std::span<const std::byte> bytes)
{
    const PcmFormat& f = sound.format;
    if (!c.isPcm() || f.channels != c.channels || f.sampleRate != static_cast<int>(c.sampleRate) ||
        f.bitsPerSample != c.bitsPerSample)
        std::abort();
    if (f.channels < 1 || f.channels > 2 || f.sampleRate < 1 || f.sampleRate > 384000 ||
        (f.bitsPerSample != 8 && f.bitsPerSample != 16))
        std::abort();
    const auto frame = static_cast<std::size_t>(f.blockAlign());
    if (sound.frames.size() % frame != 0 || sound.frames.size() > c.dataLength ||
        c.dataLength - sound.frames.size() >= frame)
        std::abort();
    if (!sound.frames.empty() &&
        std::memcmp(sound.frames.data(), bytes.data() + c.dataOffset, sound.frames.size()) != 0)
        std::abort();
}

// The frames of the file read through WavFrameReader in pieces of `piece` bytes.
std::vector<std::byte> readInPieces(const std::filesystem::path& file, std::size_t piece)
{
    auto reader = WavFrameReader::open(file);
    if (!reader)
        std::abort();
    std::vector<std::byte> frames;
    std::vector<std::byte> buffer(piece);
    while (const std::size_t n = reader->read(buffer))
        frames.insert(frames.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto inMemory = findWavChunks(bytes);
    const auto byReadAt = findWavChunks(
        [bytes](std::uint64_t offset, std::span<std::byte> out) -> std::size_t {
            if (offset >= bytes.size())
                return 0;
            const std::size_t n = std::min<std::uint64_t>(out.size(), bytes.size() - offset);
            std::memcpy(out.data(), bytes.data() + offset, n);
            return n;
        },
        size);
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    const auto byStream = findWavChunks(stream, size);
    if (inMemory != byReadAt || inMemory != byStream)
        std::abort();
    if (inMemory)
        checkWithinFile(*inMemory, size);

    const auto sound = parseWavSound(bytes);
    const std::filesystem::path file = sg::fuzz::fuzzFolder() / "sound.wav";
    sg::fuzz::writeFuzzFile(file, data, size);
    const auto fromFile = readWavSound(file);
    if (sound.has_value() != fromFile.has_value())
        std::abort();
    if (!sound)
        return 0;
    if (!inMemory || fromFile->format != sound->format || fromFile->frames != sound->frames)
        std::abort();
    checkPlayable(*sound, *inMemory, bytes);
    if (readInPieces(file, 4 * static_cast<std::size_t>(sound->format.blockAlign()) + 4) != sound->frames)
        std::abort();
    return 0;
}
