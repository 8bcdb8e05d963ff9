/*
 * Helpers shared by the record tests: a format built the way CWave sets it, bytes from hex text,
 * and the sg::test file and temporary-folder helpers brought into this namespace.
 */
#pragma once

#include "FileBytes.h"
#include "TempDir.h"
#include "WavBytes.h"
#include "record/CWave.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace sg::record::test {

inline WaveFormatEx formatOf(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
{
    CWave wave;
    wave.SetFormat(channels, rate, bits);
    return wave.GetFormat();
}

using sg::test::readAll;
using sg::test::writeAll;

inline std::vector<std::byte> fromHex(std::string_view hex)
{
    std::vector<std::byte> bytes;
    // Two hex digits per byte; an odd last digit is dropped, so "ABC" gives one byte, 0xAB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::byte>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

using sg::test::Bytes;
using sg::test::TempDir;

} // namespace sg::record::test
