#pragma once

#include <filesystem>
#include <string>

// Private profile (INI) files, without Qt, so that the window and the
// terminal commands read and write Record.ini alike; the rules of their
// text are in ProfileText.h.
namespace sg::paths {

// The value of `key` in `section`, with its surrounding spaces removed and
// one pair of enclosing quotes ('' or "") taken off; `fallback` when the
// file, the section or the key is missing or the file cannot be read.
[[nodiscard]] std::string readProfileString(const std::filesystem::path& file, const std::string& section,
                                            const std::string& key, const std::string& fallback = {});

// Sets `key` in `section` to `value`: replaces the first matching key's
// value, else adds the key at the end of the section, else adds the section
// at the end of the file, creating the file when it is missing (its folder
// must exist). Every other line stays byte for byte as it was. The file is
// replaced atomically, so a crash leaves the old or the new file, never half.
// False with the cause in `error` when the file cannot be read or written,
// or when a name or the value would break the file's lines.
bool writeProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                        const std::string& value, std::string* error = nullptr);

// True when `file` is missing, or is a regular file (not a link) of the
// user the program runs as: only then may the program read or replace it.
[[nodiscard]] bool isMissingOrOwnFile(const std::filesystem::path& file);

} // namespace sg::paths
