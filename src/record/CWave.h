#pragma once

#include "CSampleBlock.h"
#include "WaveFileError.h"
#include "WaveStream.h"

#include "platform/audio/WavChunks.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace sg::record {

// The PCM format of a take, field for field as it stands in a WAV file's
// fmt chunk (cbSize is kept in memory only, never written).
struct WaveFormatEx {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;

    friend bool operator==(const WaveFormatEx&, const WaveFormatEx&) = default;
};

inline constexpr std::uint16_t kWaveFormatPcm = 1;
// The largest data length the 44-byte header describes (the file stays
// within 4 GiB); longer takes are written as RF64.
inline constexpr std::uint64_t kMaxCanonicalDataBytes = 0xFFFFFFFFull - 43;
inline constexpr std::size_t kCanonicalHeaderSize = 44;
inline constexpr std::size_t kRf64HeaderSize = 80;

enum class WaveLayout {
    fitting, // canonical when the length fits 32 bits, else RF64
    rf64,    // RF64 whatever the length
};

// RIFF chunks start at even offsets: a finished file follows a data chunk of
// odd length with one zero byte. The RIFF size counts it, the data size does
// not.
[[nodiscard]] constexpr std::uint64_t WavePadBytes(std::uint64_t dataBytes)
{
    return dataBytes & 1u;
}
inline constexpr std::array<std::byte, 1> kWavePad{}; // the pad byte itself

enum class WaveEnd {
    finished, // the pad byte follows the data, and the RIFF size counts it
    growing,  // a spool still written: it ends with its last frame, and so does its RIFF size
};

// The bytes before the frames: the canonical 44-byte RIFF header when
// `dataBytes` fits it, otherwise an RF64 header (RIFF id "RF64", a ds64 chunk
// with the 64-bit sizes, 0xFFFFFFFF in both 32-bit size fields).
[[nodiscard]] std::vector<std::byte> BuildWaveHeader(const WaveFormatEx& format, std::uint64_t dataBytes,
                                                     std::uint64_t frames, WaveLayout layout = WaveLayout::fitting,
                                                     WaveEnd end = WaveEnd::finished);
// What a finished file holds after its frames: the pad byte, when there is one.
void WriteWavePad(WaveOutput& out, std::uint64_t dataBytes);

// The one layout this program writes and reads back: "fmt " of 16 bytes
// first (in an RF64 file after a "ds64" chunk of at least 28 bytes), then
// "data" at once.
[[nodiscard]] bool IsOurWaveLayout(const audio::WavChunks& chunks);
// The fields of the "fmt " chunk that `chunks` found.
[[nodiscard]] WaveFormatEx WaveFormatOf(const audio::WavChunks& chunks);

// An archive for Serialize: loads from an input or stores to an output.
struct WaveArchive {
    WaveInput* input = nullptr;   // set when loading
    WaveOutput* output = nullptr; // set when storing
    [[nodiscard]] bool IsLoading() const { return input != nullptr; }
};

// PCM sound in memory: a format and its frames. Writes itself as a WAV file
// and reads back that layout.
class CWave {
public:
    static constexpr std::string_view kClassName = "CWave";
    static constexpr unsigned kSchema = 1;

    CWave(); // no storage; all format fields 0 except wFormatTag 1
    virtual ~CWave();
    // Copies format and frames (a deep copy).
    CWave(const CWave& other);
    CWave& operator=(const CWave& other);
    // Moves format and frames; the source is left empty.
    CWave(CWave&& other) noexcept;
    CWave& operator=(CWave&& other) noexcept;

    [[nodiscard]] virtual std::string_view GetClassName() const { return kClassName; }

    // Sets a PCM format from channels, rate and bits; empties the data.
    void SetFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);
    [[nodiscard]] WaveFormatEx GetFormat() const { return format_; }
    [[nodiscard]] const std::byte* GetData() const { return data_.GetData(); }
    [[nodiscard]] std::uint64_t GetCount() const { return data_.GetCount(); }
    [[nodiscard]] std::uint64_t DataBytes() const { return data_.ByteSize(); }

    // Copies up to `frames` frames into the existing storage (never grows it).
    void SetData(const std::byte* frames, std::uint64_t count);
    // Takes ownership of storage holding `count` frames of nBlockAlign bytes.
    void SetData(std::shared_ptr<std::byte[]> storage, std::uint64_t count);
    // Takes other's format and refers to its frames without copying them.
    void ShareFrom(const CWave& other);
    void ShareData(const CSampleBlock& block);

    // Writes the file so that it is complete or not there: a failed save
    // leaves an existing file at `path` as it was. With Commit::claim an
    // existing file is never replaced: false then. Throws WaveFileError.
    bool Save(const std::filesystem::path& path, Commit commit = Commit::replace) const;
    // Writes the header and the frames. Throws WaveFileError.
    void Write(WaveOutput& out) const;
    // Replaces format and frames from `in`. A file of another layout, a
    // length that is not whole frames or more than the file holds throws
    // the invalid-file error; this CWave is then unchanged.
    void Read(WaveInput& in);
    void Serialize(WaveArchive& archive);

private:
    CSampleBlock data_;
    WaveFormatEx format_;
};

} // namespace sg::record
