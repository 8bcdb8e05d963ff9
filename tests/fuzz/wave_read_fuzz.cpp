// Feeds arbitrary bytes to CWave::Read: it must either refuse them with the
// invalid-file error, leaving the wave as it was, or read a wave that writes
// and reads back to the same format and frames.
#include "record/CWave.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace sg::record;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryInput in(std::span(reinterpret_cast<const std::byte*>(data), size), "fuzz.wav");
    CWave wave;
    wave.SetFormat(2, 22050, 16);
    const WaveFormatEx before = wave.GetFormat();
    try {
        wave.Read(in);
    } catch (const WaveFileError& e) {
        if (e.code() != WaveFileError::kInvalidFile || wave.GetFormat() != before || wave.GetCount() != 0)
            std::abort();
        return 0;
    }
    MemoryOutput out;
    wave.Write(out);
    MemoryInput again(out.bytes());
    CWave back;
    back.Read(again);
    if (back.GetFormat() != wave.GetFormat() || back.GetCount() != wave.GetCount() ||
        back.DataBytes() != wave.DataBytes() ||
        (wave.DataBytes() > 0 && std::memcmp(back.GetData(), wave.GetData(), wave.DataBytes()) != 0))
        std::abort();
    return 0;
}
