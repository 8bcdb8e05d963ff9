#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Private profile (INI) files, without Qt, so that the window and the
// terminal commands read and write Record.ini alike. Text is UTF-8:
//   [section]
//   key=value
// Section and key names are compared without regard to (ASCII) case and to
// the spaces around them; the first matching key wins. Lines starting with
// ';' are comments.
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

// The same two rules on the text of a file: the value of `key` in `section`
// (nullopt when missing), and the text with that value set (nullopt with the
// cause in `error` when a name or the value would break the file's lines).
[[nodiscard]] std::optional<std::string> profileValue(const std::string& text, const std::string& section,
                                                      const std::string& key);
[[nodiscard]] std::optional<std::string> withProfileValue(const std::string& text, const std::string& section,
                                                          const std::string& key, const std::string& value,
                                                          std::string* error = nullptr);

// The leading numeric part of `text` (UTF-8), full-width ASCII forms
// (U+FF01..U+FF5E) and the ideographic space read as ASCII: spaces skipped,
// an optional sign, digits with an optional fraction and exponent, read as a
// real and truncated toward zero ("3.9" -> 3, "-7x" -> -7, "1e3" -> 1000).
// 0 when there is none; values beyond the int range are clamped to it.
[[nodiscard]] int textToInteger(const std::string& text);

// `text` (UTF-8) with the full-width forms of printable ASCII and the
// ideographic space turned into ASCII; everything else unchanged.
[[nodiscard]] std::string fullWidthToAscii(const std::string& text);

// True when `file` is missing, or is a regular file (not a link) of the
// user the program runs as: only then may the program read or replace it.
[[nodiscard]] bool isMissingOrOwnFile(const std::filesystem::path& file);

} // namespace sg::paths
