#pragma once

#include <cstddef>
#include <cstdint>

namespace sg::audio {

// Little-endian numbers, as WAV files and 16-bit PCM store them.

// The unsigned number of `width` bytes (at most 8) at `at`.
[[nodiscard]] constexpr std::uint64_t readLittleEndian(const std::byte* at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | std::to_integer<std::uint64_t>(at[i]);
    return value;
}

[[nodiscard]] constexpr std::uint16_t readLe16(const std::byte* at)
{
    return static_cast<std::uint16_t>(readLittleEndian(at, 2));
}

[[nodiscard]] constexpr std::uint32_t readLe32(const std::byte* at)
{
    return static_cast<std::uint32_t>(readLittleEndian(at, 4));
}

// A signed 16-bit PCM sample.
[[nodiscard]] constexpr std::int16_t readSample16(const std::byte* at)
{
    return static_cast<std::int16_t>(readLe16(at));
}

} // namespace sg::audio
