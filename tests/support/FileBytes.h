/*
 * Helpers that turn a string into bytes and read or write a whole file as a byte vector, for tests
 * that check or alter file contents.
 */
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

// A file's bytes, read and written whole, for the tests that look inside files.
namespace sg::test {

// Each char becomes the byte of the same bits, e.g. '\xff' gives std::byte{0xff} whether char is
// signed or not.
inline std::vector<std::byte> bytesOf(std::string_view text)
{
    std::vector<std::byte> bytes(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<std::byte>(text[i]);
    return bytes;
}

// A missing or unreadable file gives an empty vector, not an error.
inline std::vector<std::byte> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i)
        bytes[i] = static_cast<std::byte>(chars[i]);
    return bytes;
}

inline void writeAll(const std::filesystem::path& path, const std::vector<std::byte>& bytes)
{
    // trunc drops any old content; a file that cannot be opened is left unwritten without notice.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace sg::test
