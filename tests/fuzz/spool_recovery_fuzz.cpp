// Feeds arbitrary bytes to the recovery of a spool that a killed take left
// (written as a file, as a crash leaves it): the spool is either refused and
// left as it was, removed as empty when it holds no whole frame, or made a
// WAV that CWave reads back with the spool's format and its whole frames,
// and that the player plays.
#include "FuzzFiles.h"

#include "platform/audio/SoundPlayer.h"
#include "record/CWave.h"
#include "record/TakeSpool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace sg::record;

namespace {

std::uint32_t le32(std::span<const std::byte> bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = (v << 8) | std::to_integer<std::uint32_t>(bytes[at + i]);
    return v;
}

// The bytes after the header that may hold frames: all of them, except the
// pad byte of a spool finished before the crash (its odd data chunk counted
// with one more byte in its RIFF size).
std::uint64_t frameBytesOf(std::span<const std::byte> spool)
{
    const std::uint64_t after = spool.size() - kCanonicalHeaderSize;
    const std::uint64_t declared = le32(spool, 40);
    const bool finished = declared % 2 == 1 && le32(spool, 4) == kCanonicalHeaderSize - 8 + declared + 1;
    return finished ? std::min(after, declared) : after;
}

// What the file must be after a recovery: the header rewritten, the frames
// that were whole kept, the bytes of a partial last frame cut off, and the
// pad byte after an odd data chunk.
void checkRecovered(const RecoveryResult& result, const WaveFormatEx& format, std::span<const std::byte> spool,
                    const std::vector<std::byte>& file)
{
    const std::uint64_t frames = frameBytesOf(spool) / format.nBlockAlign;
    const std::uint64_t dataBytes = frames * format.nBlockAlign;
    if (frames == 0 || result.frames != frames ||
        file.size() != kCanonicalHeaderSize + dataBytes + WavePadBytes(dataBytes))
        std::abort();
    MemoryInput in(file);
    CWave wave;
    wave.Read(in); // throws, and so fails, when the file is no WAV of ours
    if (wave.GetFormat() != format || wave.GetCount() != frames ||
        std::memcmp(wave.GetData(), spool.data() + kCanonicalHeaderSize, dataBytes) != 0)
        std::abort();
    const auto sound = sg::audio::parseWavSound(file);
    if (!sound || sound->frames.size() != dataBytes ||
        std::memcmp(sound->frames.data(), spool.data() + kCanonicalHeaderSize, dataBytes) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span spool(reinterpret_cast<const std::byte*>(data), size);
    const std::filesystem::path path = sg::fuzz::fuzzFolder() / "take-1-0.spool";
    sg::fuzz::writeFuzzFile(path, data, size);
    const RecoveryResult result = RecoverSpool(path);
    const std::vector<std::byte> file = sg::fuzz::readFuzzFile(path);
    const bool unchanged = file.size() == size && (size == 0 || std::memcmp(file.data(), data, size) == 0);

    WaveFormatEx format;
    const bool header = size >= kCanonicalHeaderSize && spoolfile::ParseCanonicalHeader(spool.data(), format);
    const bool noFrame = size < kCanonicalHeaderSize || (header && frameBytesOf(spool) < format.nBlockAlign);
    switch (result.outcome) {
    case Recovery::live: std::abort(); // no process holds it
    case Recovery::empty:
        if (!noFrame || !unchanged || result.frames != 0)
            std::abort();
        break;
    case Recovery::failed:
        if (header || noFrame || !unchanged || !result.failure.failed())
            std::abort();
        break;
    case Recovery::recovered:
        if (!header)
            std::abort();
        checkRecovered(result, format, spool, file);
        break;
    }
    return 0;
}
