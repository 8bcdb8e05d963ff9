#pragma once

#include <optional>
#include <string>

// The text of a private profile (INI) file, UTF-8:
//   [section]
//   key=value
// Section and key names are compared without regard to (ASCII) case and to
// the spaces around them; the first matching key wins. Lines starting with
// ';' are comments.
namespace sg::paths {

// The two rules on the text of a file: the value of `key` in `section`
// (nullopt when missing), and the text with that value set (nullopt with the
// cause in `error` when a name or the value would break the file's lines).
[[nodiscard]] std::optional<std::string> profileValue(const std::string& text, const std::string& section,
                                                      const std::string& key);
[[nodiscard]] std::optional<std::string> withProfileValue(const std::string& text, const std::string& section,
                                                          const std::string& key, const std::string& value,
                                                          std::string* error = nullptr);

} // namespace sg::paths
