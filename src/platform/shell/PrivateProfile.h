#pragma once

#include <QString>

namespace sg::shell {

// Private profile (INI) files in UTF-8:
//   [section]
//   key=value
// Section and key names are compared without regard to case and to the
// spaces around them; the first matching key wins. Lines starting with ';'
// are comments.

// The value of `key` in `section`, with its surrounding spaces removed and
// one pair of enclosing quotes ('' or "") taken off; `fallback` when the
// file, the section or the key is missing or the file cannot be read.
[[nodiscard]] QString readProfileString(const QString& file, const QString& section, const QString& key,
                                        const QString& fallback = {});

// Sets `key` in `section` to `value`: replaces the first matching key's
// value, else adds the key at the end of the section, else adds the section
// at the end of the file, creating the file when it is missing (its folder
// must exist). Every other line stays byte for byte as it was. The file is
// replaced atomically, so a crash leaves the old or the new file, never half.
// False with the cause in `error` when the file cannot be read or written,
// or when a name or the value would break the file's lines.
bool writeProfileString(const QString& file, const QString& section, const QString& key, const QString& value,
                        QString* error = nullptr);

} // namespace sg::shell
