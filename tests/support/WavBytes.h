#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sg::test {

// Little-endian building blocks for hand-made files.
class Bytes {
public:
    Bytes& tag(std::string_view text)
    {
        for (const char c : text)
            bytes_.push_back(static_cast<std::byte>(c));
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return le(v, 2); }
    Bytes& u32(std::uint32_t v) { return le(v, 4); }
    Bytes& u64(std::uint64_t v) { return le(v, 8); }
    Bytes& fill(std::size_t n, std::uint8_t value)
    {
        bytes_.insert(bytes_.end(), n, static_cast<std::byte>(value));
        return *this;
    }
    // "fmt " body of 16 bytes for channels/rate/bits
    Bytes& fmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
    {
        const auto align = static_cast<std::uint16_t>(channels * bits / 8);
        return u16(1).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
    }
    // An RF64 header up to the data chunk's size field: 0xFFFFFFFF in the
    // 32-bit sizes, the real ones in "ds64" (RIFF size, data size, sample
    // count, no table), a 16-byte "fmt " chunk.
    Bytes& rf64Header(std::uint64_t riffSize, std::uint64_t dataSize, std::uint64_t sampleCount, std::uint16_t channels,
                      std::uint32_t rate, std::uint16_t bits)
    {
        tag("RF64").u32(0xFFFFFFFFu).tag("WAVE");
        tag("ds64").u32(28).u64(riffSize).u64(dataSize).u64(sampleCount).u32(0);
        tag("fmt ").u32(16).fmtBody(channels, rate, bits);
        return tag("data").u32(0xFFFFFFFFu);
    }
    [[nodiscard]] const std::vector<std::byte>& get() const { return bytes_; }

private:
    Bytes& le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::vector<std::byte> bytes_;
};

} // namespace sg::test
