/*
 * Writes and reads the one WAV layout this program uses. BuildWaveHeader lays out either a
 * canonical 44-byte RIFF header or an RF64 header with a ds64 chunk. Write emits the header, then
 * the frames, then the pad byte. Read walks the chunks once, forward only, accepts only what
 * IsOurWaveLayout describes, and reads the frames that follow directly. CWave holds a PCM format
 * and a CSampleBlock of frames of nBlockAlign bytes: copies allocate and copy the frames, while
 * moves and ShareFrom hand the storage on.
 */
#include "CWave.h"

#include "platform/audio/WavChunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace sg::record {

namespace {

constexpr std::uint32_t kRf64SizeMarker = 0xFFFFFFFFu;
// The ds64 body written below holds the RIFF size, the data size and the sample count (8 bytes
// each), plus a 4-byte table count: 28 bytes in all.
constexpr std::uint32_t kDs64Size = 28;

// Collects header bytes. Numbers go in lowest byte first, so number<uint16_t>(0x0102) pushes 0x02
// and then 0x01.
class HeaderWriter {
public:
    void tag(std::string_view text)
    {
        for (const char c : text)
            bytes.push_back(static_cast<std::byte>(c));
    }
    template <typename T> void number(T value)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(static_cast<std::byte>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
    }
    std::vector<std::byte> bytes;
};

// The 16-byte fmt body is 2 + 2 + 4 + 4 + 2 + 2 bytes; cbSize is not written.
void writeFmtBody(HeaderWriter& w, const WaveFormatEx& f)
{
    w.number<std::uint16_t>(f.wFormatTag);
    w.number<std::uint16_t>(f.nChannels);
    w.number<std::uint32_t>(f.nSamplesPerSec);
    w.number<std::uint32_t>(f.nAvgBytesPerSec);
    w.number<std::uint16_t>(f.nBlockAlign);
    w.number<std::uint16_t>(f.wBitsPerSample);
}

// The input read forward only, as the chunk walk asks: at rising offsets.
class ForwardReader {
public:
    explicit ForwardReader(WaveInput& in) : in_(in) {}

    std::size_t readAt(std::uint64_t offset, std::span<std::byte> out)
    {
        // An offset behind the current position cannot be reached again, so it yields 0. A skip
        // that meets the end of the input also yields 0.
        if (offset < position_ || !skipTo(offset))
            return 0;
        const std::size_t n = in_.read(out);
        position_ += n;
        return n;
    }
    [[nodiscard]] std::uint64_t position() const { return position_; }

private:
    bool skipTo(std::uint64_t offset)
    {
        std::array<std::byte, 4096> sink{};
        while (position_ < offset) {
            // Skips by reading at most 4096 bytes at a time into scratch space. For example, going
            // from position 0 to offset 10000 reads 4096, 4096 and then 1808 bytes. A short read
            // means the input ended; the position still counts what was read.
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(offset - position_, sink.size()));
            const std::size_t n = in_.read(std::span<std::byte>(sink.data(), wanted));
            position_ += n;
            if (n != wanted)
                return false;
        }
        return true;
    }

    WaveInput& in_;
    std::uint64_t position_ = 0;
};

// Reads exactly `bytes` bytes of frames into new storage.
std::shared_ptr<std::byte[]> readFrames(WaveInput& in, std::uint64_t bytes)
{
    const auto left = in.remaining();
    // When the remaining length is known, a declared length beyond it is refused before anything
    // is allocated.
    if (left && bytes > *left)
        throw WaveFileError::invalidFile(in.path());
    if (left) {
        auto storage = AllocateStorage(bytes);
        if (in.read(std::span<std::byte>(storage.get(), static_cast<std::size_t>(bytes))) != bytes)
            throw WaveFileError::invalidFile(in.path());
        return storage;
    }
    // A stream of unknown length: grow with what actually arrives, so a
    // declared length larger than the input never allocates for nothing.
    std::vector<std::byte> arrived;
    // Reads 1 MiB at a time and grows the vector only by what has actually arrived. A short read
    // throws.
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
    while (arrived.size() < bytes) {
        const std::size_t at = arrived.size();
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, bytes - at));
        arrived.resize(at + n);
        if (in.read(std::span<std::byte>(arrived.data() + at, n)) != n)
            throw WaveFileError::invalidFile(in.path());
    }
    auto storage = AllocateStorage(bytes);
    // An empty take skips the copy, because the vector may have no buffer at all.
    if (bytes > 0)
        std::memcpy(storage.get(), arrived.data(), arrived.size());
    return storage;
}

} // namespace

std::vector<std::byte> BuildWaveHeader(const WaveFormatEx& format, std::uint64_t dataBytes, std::uint64_t frames,
                                       WaveLayout layout, WaveEnd end)
{
    // Only a finished file counts the pad byte. For example, 1001 data bytes give a pad of 1.
    const std::uint64_t pad = end == WaveEnd::finished ? WavePadBytes(dataBytes) : 0;
    HeaderWriter w;
    // Even with the fitting layout, data longer than kMaxCanonicalDataBytes falls through to RF64.
    if (layout == WaveLayout::fitting && dataBytes <= kMaxCanonicalDataBytes) {
        w.tag("RIFF");
        // The RIFF size is the header less its first 8 bytes, plus data and pad. For example, 44 −
        // 8 + 1001 + 1 = 1038.
        w.number<std::uint32_t>(static_cast<std::uint32_t>(kCanonicalHeaderSize - 8 + dataBytes + pad));
        w.tag("WAVEfmt ");
        w.number<std::uint32_t>(16);
        writeFmtBody(w, format);
        w.tag("data");
        w.number<std::uint32_t>(static_cast<std::uint32_t>(dataBytes));
        return std::move(w.bytes);
    }
    // The RF64 header is 12 + (8 + 28) + (8 + 16) + 8 = 80 bytes, which is kRf64HeaderSize. The
    // data chunk's 32-bit size holds the marker, and the real length sits in ds64.
    w.tag("RF64");
    w.number<std::uint32_t>(kRf64SizeMarker);
    w.tag("WAVE");
    w.tag("ds64");
    w.number<std::uint32_t>(kDs64Size);
    w.number<std::uint64_t>(kRf64HeaderSize - 8 + dataBytes + pad); // RIFF size
    w.number<std::uint64_t>(dataBytes);
    w.number<std::uint64_t>(frames); // sample count
    w.number<std::uint32_t>(0);      // no table entries
    w.tag("fmt ");
    w.number<std::uint32_t>(16);
    writeFmtBody(w, format);
    w.tag("data");
    w.number<std::uint32_t>(kRf64SizeMarker);
    return std::move(w.bytes);
}

void WriteWavePad(WaveOutput& out, std::uint64_t dataBytes)
{
    if (WavePadBytes(dataBytes) != 0) {
        out.write(kWavePad);
    }
}

CWave::CWave()
{
    format_.wFormatTag = kWaveFormatPcm;
}

CWave::~CWave() = default;

CWave::CWave(const CWave& other) : format_(other.format_)
{
    // Sizes the storage to exactly the source's frames, so CopyFrom copies them all. A source
    // without storage has count 0, so nothing is copied.
    data_.Allocate(other.GetCount(), other.format_.nBlockAlign);
    data_.CopyFrom(other.GetData(), other.GetCount(), other.format_.nBlockAlign);
}

CWave& CWave::operator=(const CWave& other)
{
    if (this != &other) {
        CSampleBlock copy; // built first: a failed allocation leaves *this as it was
        copy.Allocate(other.GetCount(), other.format_.nBlockAlign);
        copy.CopyFrom(other.GetData(), other.GetCount(), other.format_.nBlockAlign);
        data_ = std::move(copy);
        format_ = other.format_;
    }
    return *this;
}

// The source keeps its format; only its frames move out.
CWave::CWave(CWave&& other) noexcept : data_(std::move(other.data_)), format_(other.format_)
{
}

CWave& CWave::operator=(CWave&& other) noexcept
{
    if (this != &other) {
        data_ = std::move(other.data_);
        format_ = other.format_;
    }
    return *this;
}

void CWave::SetFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample)
{
    format_.wFormatTag = kWaveFormatPcm;
    format_.nChannels = channels;
    format_.nSamplesPerSec = samplesPerSec;
    format_.wBitsPerSample = bitsPerSample;
    // The frame size and the byte rate follow from the other fields. For example, 2 channels at 16
    // bits and 44100 Hz give nBlockAlign 4 and nAvgBytesPerSec 176400. The byte rate is computed
    // in 64 bits before the cast.
    format_.nBlockAlign = static_cast<std::uint16_t>((channels * bitsPerSample) / 8);
    format_.nAvgBytesPerSec =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(channels) * bitsPerSample * samplesPerSec / 8);
    // This leaves zero-length storage with a count of 0, which the pointer overload of SetData
    // does not grow.
    data_.Allocate(0, format_.nBlockAlign);
}

void CWave::SetData(const std::byte* frames, std::uint64_t count)
{
    data_.CopyFrom(frames, count, format_.nBlockAlign);
}

void CWave::SetData(std::shared_ptr<std::byte[]> storage, std::uint64_t count)
{
    data_.Adopt(std::move(storage), count, format_.nBlockAlign);
}

void CWave::ShareFrom(const CWave& other)
{
    if (this == &other)
        return;
    format_ = other.format_;
    data_.ShareFrom(other.data_);
}

void CWave::ShareData(const CSampleBlock& block)
{
    data_.ShareFrom(block);
}

bool CWave::Save(const std::filesystem::path& path, Commit commit) const
{
    return writeFileAtomically(path, commit, [this](WaveOutput& out) { Write(out); });
}

void CWave::Write(WaveOutput& out) const
{
    // Without storage the length is 0, so the header describes an empty data chunk and only the
    // header is written.
    const std::uint64_t dataBytes = data_.HasStorage() ? data_.ByteSize() : 0;
    const std::vector<std::byte> header = BuildWaveHeader(format_, dataBytes, GetCount());
    out.write(header);
    if (dataBytes > 0)
        out.write(std::span<const std::byte>(data_.GetData(), static_cast<std::size_t>(dataBytes)));
    WriteWavePad(out, dataBytes);
}

bool IsOurWaveLayout(const audio::WavChunks& chunks)
{
    constexpr std::uint64_t kFirstChunk = 12;
    constexpr std::uint64_t kChunkHeader = 8;
    constexpr std::uint64_t kFmtBody = 16;
    // An RF64 file needs a ds64 chunk of at least 28 bytes; a plain RIFF file must have none.
    if (chunks.rf64 ? chunks.ds64ChunkLength < kDs64Size : chunks.ds64ChunkLength != 0)
        return false;
    // In RIFF, fmt sits at 12 and the data at 12 + 8 + 16 + 8 = 44. In RF64 with a 28-byte ds64,
    // fmt sits at 48 and the data at 80.
    const std::uint64_t fmtAt = chunks.rf64 ? kFirstChunk + kChunkHeader + chunks.ds64ChunkLength : kFirstChunk;
    return chunks.formatChunkOffset == fmtAt && chunks.dataOffset == fmtAt + kChunkHeader + kFmtBody + kChunkHeader;
}

WaveFormatEx WaveFormatOf(const audio::WavChunks& chunks)
{
    WaveFormatEx format;
    format.wFormatTag = chunks.formatTag;
    format.nChannels = static_cast<std::uint16_t>(chunks.channels);
    format.nSamplesPerSec = chunks.sampleRate;
    format.nAvgBytesPerSec = chunks.bytesPerSecond;
    format.nBlockAlign = chunks.blockAlign;
    format.wBitsPerSample = static_cast<std::uint16_t>(chunks.bitsPerSample);
    return format;
}

void CWave::Read(WaveInput& in)
{
    ForwardReader reader(in);
    // An input of unknown length passes the largest size, so only the end of the stream bounds the
    // walk.
    const std::uint64_t size = in.remaining().value_or(std::numeric_limits<std::uint64_t>::max());
    const auto chunks = audio::findWavChunks(
        [&reader](std::uint64_t offset, std::span<std::byte> out) { return reader.readAt(offset, out); }, size);
    // The walk must stop exactly at the first byte of data, because the frames are read from the
    // current position on.
    if (!chunks || !IsOurWaveLayout(*chunks) || reader.position() != chunks->dataOffset)
        throw WaveFileError::invalidFile(in.path());
    const WaveFormatEx format = WaveFormatOf(*chunks);
    const std::uint64_t dataBytes = chunks->declaredDataLength;

    // Only whole frames fit the storage; a frame size of 0 holds no frames.
    if (format.nBlockAlign == 0 ? dataBytes != 0 : dataBytes % format.nBlockAlign != 0)
        throw WaveFileError::invalidFile(in.path());
    // For example, 4000 data bytes with nBlockAlign 4 give 1000 frames, while 4001 was refused
    // above.
    const std::uint64_t frames = format.nBlockAlign == 0 ? 0 : dataBytes / format.nBlockAlign;
    std::shared_ptr<std::byte[]> storage = readFrames(in, dataBytes);

    // Everything read: only now replace what this wave held.
    format_ = format;
    data_.Adopt(std::move(storage), frames, format.nBlockAlign);
}

void CWave::Serialize(WaveArchive& archive)
{
    // Loads when an input is set. Otherwise it stores only when an output is set, and does nothing
    // when neither is.
    if (archive.IsLoading())
        Read(*archive.input);
    else if (archive.output)
        Write(*archive.output);
}

} // namespace sg::record
