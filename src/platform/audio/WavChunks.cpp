/*
 * Finds the format and the sample data of a RIFF or RF64 WAVE file through a ReadAt callback, so
 * one chunk walk serves both a file in memory and an open stream. findWavChunks checks the 12-byte
 * head, then steps over 8-byte chunk headers, keeping the first "fmt " and "data" chunks and, in
 * an RF64 file, the data size from an earlier "ds64" chunk. playableFormat then judges the result,
 * so callers walk first and check second.
 */
#include "WavChunks.h"

#include "LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sg::audio {

namespace {

constexpr std::uint32_t kRf64SizeMarker = 0xFFFFFFFFu;
constexpr std::uint16_t kExtensibleTag = 0xFFFE;
constexpr std::size_t kFormatBytes = 16;
constexpr std::size_t kExtensibleFormatBytes = 40;
constexpr std::size_t kDs64DataSizeAt = 8; // after the 8-byte RIFF size

std::uint64_t readLe(std::span<const std::byte> bytes, std::size_t at, std::size_t width)
{
    return readLittleEndian(bytes.data() + at, width);
}

bool hasTag(std::span<const std::byte> bytes, std::size_t at, const char (&tag)[5])
{
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// Reads the "fmt " body; false when it is too short to hold the PCM fields.
bool readFormat(const ReadAt& readAt, std::uint64_t body, std::uint64_t length, WavChunks& chunks)
{
    std::array<std::byte, kExtensibleFormatBytes> bytes{};
    // At most 40 bytes are read: a plain 16-byte body reads 16, an 18-byte one reads 18, and
    // `length` has already been cut to what the file holds.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size()));
    const std::size_t got = readAt(body, std::span(bytes).first(wanted));
    if (got < kFormatBytes)
        return false;
    const auto tag = static_cast<std::uint16_t>(readLe(bytes, 0, 2));
    // The extensible form names its sub-format by a GUID that begins with the tag.
    const bool extensiblePcm = tag == kExtensibleTag && got >= kExtensibleFormatBytes && readLe(bytes, 24, 2) == 1;
    chunks.formatTag = extensiblePcm ? 1 : tag;
    // The sub-format is kept even when it is not PCM, so isFloat can recognise an extensible float
    // file.
    if (tag == kExtensibleTag && got >= kExtensibleFormatBytes)
        chunks.subFormat = static_cast<std::uint16_t>(readLe(bytes, 24, 2));
    chunks.channels = static_cast<int>(readLe(bytes, 2, 2));
    chunks.sampleRate = static_cast<std::uint32_t>(readLe(bytes, 4, 4));
    chunks.bytesPerSecond = static_cast<std::uint32_t>(readLe(bytes, 8, 4));
    chunks.blockAlign = static_cast<std::uint16_t>(readLe(bytes, 12, 2));
    chunks.bitsPerSample = static_cast<int>(readLe(bytes, 14, 2));
    return true;
}

} // namespace

std::optional<PcmFormat> playableFormat(const WavChunks& chunks, bool floatToo)
{
    // A 24-bit PCM file or a float file without `floatToo` is refused here.
    const bool pcm = chunks.isPcm() && (chunks.bitsPerSample == 8 || chunks.bitsPerSample == 16);
    const bool floating = floatToo && chunks.isFloat() && chunks.bitsPerSample == 32;
    if (!(pcm || floating) || chunks.channels < 1 || chunks.channels > 2 || chunks.sampleRate < 1 ||
        chunks.sampleRate > kMaxPlayableRate)
        return std::nullopt;
    // The file's declared bytesPerSecond and blockAlign play no part in the format returned.
    return PcmFormat{chunks.channels, static_cast<int>(chunks.sampleRate), chunks.bitsPerSample};
}

std::optional<WavChunks> findWavChunks(const ReadAt& readAt, std::uint64_t fileSize)
{
    std::array<std::byte, 12> head{};
    // A file shorter than 12 bytes fails the read and is refused.
    if (readAt(0, head) != head.size() || !hasTag(head, 8, "WAVE"))
        return std::nullopt;
    const bool rf64 = hasTag(head, 0, "RF64");
    if (!rf64 && !hasTag(head, 0, "RIFF"))
        return std::nullopt;

    WavChunks chunks;
    chunks.rf64 = rf64;
    bool formatSeen = false;
    bool dataSeen = false;
    std::optional<std::uint64_t> ds64DataSize;
    std::uint64_t pos = head.size();
    // The walk ends once both chunks are found, so chunks after them are never read; it also ends
    // when no whole 8-byte header fits.
    while (pos + 8 <= fileSize && (!formatSeen || !dataSeen)) {
        std::array<std::byte, 8> header{};
        if (readAt(pos, header) != header.size())
            break;
        const std::uint64_t body = pos + 8;
        std::uint64_t declared = readLe(header, 4, 4);
        // Only the first "ds64" of an RF64 file counts; one declaring fewer than 16 bytes records
        // its length but no data size.
        if (hasTag(header, 0, "ds64") && rf64 && !ds64DataSize) {
            chunks.ds64ChunkLength = static_cast<std::uint32_t>(declared);
            // The body starts with the 8-byte RIFF size, then the 8-byte data size.
            std::array<std::byte, kDs64DataSizeAt + 8> sizes{};
            if (declared >= sizes.size() && readAt(body, sizes) == sizes.size())
                ds64DataSize = readLe(sizes, kDs64DataSizeAt, 8);
        } else if (hasTag(header, 0, "fmt ") && !formatSeen) {
            // A "fmt " chunk too short for the PCM fields rejects the whole file, not just the
            // chunk.
            if (!readFormat(readAt, body, std::min(declared, fileSize - body), chunks))
                return std::nullopt;
            chunks.formatChunkOffset = pos;
            chunks.formatChunkLength = static_cast<std::uint32_t>(declared);
            formatSeen = true;
        } else if (hasTag(header, 0, "data") && !dataSeen) {
            // The marker is replaced only when a "ds64" came before "data"; otherwise it stays and
            // is cut to the file below.
            if (rf64 && declared == kRf64SizeMarker && ds64DataSize)
                declared = *ds64DataSize;
            dataSeen = true;
            chunks.declaredDataLength = declared;
            chunks.dataOffset = body;
            // A chunk declaring 1000 bytes with only 600 left after its header gets dataLength
            // 600, while declaredDataLength keeps 1000.
            chunks.dataLength = std::min(declared, fileSize - body);
        }
        // This also keeps `body + declared` from overflowing on a huge RF64 size; if "fmt " was
        // not yet seen the file is then refused.
        if (declared > fileSize)
            break; // nothing can follow a chunk that runs past the end
        // Odd sizes are padded: a 7-byte chunk at body 100 puts the next header at 108.
        pos = body + declared + (declared & 1u);
    }
    if (!formatSeen || !dataSeen)
        return std::nullopt;
    return chunks;
}

std::optional<WavChunks> findWavChunks(std::span<const std::byte> bytes)
{
    return findWavChunks(
        [bytes](std::uint64_t offset, std::span<std::byte> out) -> std::size_t {
            if (offset >= bytes.size())
                return 0;
            // A read past the end returns 0 and a read across it returns the part that exists, as
            // a short file read would.
            const std::size_t n = std::min(out.size(), static_cast<std::size_t>(bytes.size() - offset));
            std::memcpy(out.data(), bytes.data() + offset, n);
            return n;
        },
        bytes.size());
}

std::optional<WavChunks> findWavChunks(std::istream& in, std::uint64_t size)
{
    return findWavChunks(
        [&in](std::uint64_t offset, std::span<std::byte> out) -> std::size_t {
            // A short read earlier sets eof and fail, and seekg does nothing on a failed stream,
            // so the state is cleared first; gcount then reports a short read.
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
            return static_cast<std::size_t>(in.gcount());
        },
        size);
}

} // namespace sg::audio
