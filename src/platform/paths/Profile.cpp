#include "platform/paths/Profile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg::paths {

namespace {

// One line of the file, its end-of-line bytes kept apart so that lines we do
// not change are written back exactly.
struct Line {
    std::string text;
    std::string end; // "\n", "\r\n" or empty for a last line without one
};

struct Profile {
    std::vector<Line> lines;
    std::string newline = "\n"; // the file's own line end, for added lines
};

std::vector<Line> splitLines(const std::string& bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t feed = bytes.find('\n', start);
        if (feed == std::string::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        const bool crlf = feed > start && bytes[feed - 1] == '\r';
        const std::size_t textEnd = crlf ? feed - 1 : feed;
        lines.push_back({bytes.substr(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = feed + 1;
    }
    return lines;
}

bool fail(std::string* error, const std::string& cause)
{
    if (error)
        *error = cause;
    return false;
}

// The bytes of the file: empty when it is missing, none when it cannot be read.
std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::string();
        fail(error, std::strerror(errno));
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, std::strerror(errno)); // a folder answers EISDIR here
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

Profile parse(const std::string& bytes)
{
    Profile profile;
    profile.lines = splitLines(bytes);
    for (const Line& line : profile.lines) {
        if (!line.end.empty()) {
            profile.newline = line.end;
            break;
        }
    }
    return profile;
}

// The length of the space character at `at` (ASCII white space, the
// no-break and the ideographic space), 0 when there is none.
std::size_t spaceAt(const std::string& text, std::size_t at)
{
    const char c = text[at];
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (text.compare(at, 2, "\xC2\xA0") == 0)
        return 2;
    if (text.compare(at, 3, "\xE3\x80\x80") == 0)
        return 3;
    return 0;
}

std::string trimmed(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t n = spaceAt(text, start);
        if (n == 0)
            break;
        start += n;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t n = 0;
        for (std::size_t width : {1, 2, 3}) {
            if (end - start >= width && spaceAt(text, end - width) == width) {
                n = width;
                break;
            }
        }
        if (n == 0)
            break;
        end -= n;
    }
    return text.substr(start, end - start);
}

std::string lineText(const std::vector<Line>& lines, std::size_t index)
{
    std::string text = lines[index].text;
    if (index == 0 && text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3); // byte order mark
    return trimmed(text);
}

// The section name when the line is a section header.
std::optional<std::string> sectionName(const std::string& text)
{
    if (!text.starts_with('['))
        return std::nullopt;
    const std::size_t close = text.find(']');
    return trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Where a key lives in the lines: the first matching section's last content
// line, and the first matching key line in any matching section.
struct Position {
    std::optional<std::size_t> sectionEnd; // insert a new key after this line
    std::optional<std::size_t> keyLine;
};

Position find(const std::vector<Line>& lines, const std::string& section, const std::string& key)
{
    Position position;
    bool inSection = false;
    bool firstSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = lineText(lines, i);
        if (const auto name = sectionName(text)) {
            inSection = sameName(*name, section);
            firstSection = inSection && !position.sectionEnd;
            if (firstSection)
                position.sectionEnd = i;
            continue;
        }
        if (!inSection || text.empty())
            continue;
        if (firstSection)
            position.sectionEnd = i;
        const std::size_t equals = text.find('=');
        if (!text.starts_with(';') && equals != std::string::npos && sameName(trimmed(text.substr(0, equals)), key)) {
            position.keyLine = i;
            return position;
        }
    }
    return position;
}

std::string valueOf(const std::string& text)
{
    std::string value = trimmed(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Writes `bytes` to a new file beside `path` and renames it over `path`.
bool replaceFile(const std::filesystem::path& path, const std::string& bytes, std::string* error)
{
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::filesystem::path temporary =
        folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                  std::to_string(serial.fetch_add(1)));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, std::strerror(errno));
    std::size_t done = 0;
    int why = 0;
    while (done < bytes.size() && why == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            why = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    if (why == 0 && ::fsync(fd) != 0)
        why = errno;
    if (::close(fd) != 0 && why == 0)
        why = errno;
    if (why == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        why = errno;
    if (why != 0) {
        (void)::unlink(temporary.c_str());
        return fail(error, std::strerror(why));
    }
    return true;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading real number as ASCII text ("" when there is none), in the form
// std::from_chars reads: no '+', no dangling exponent.
std::string leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isAsciiSpace(text[i]))
        ++i;
    std::string out;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
    bool digits = false;
    for (; i < n && isDigit(text[i]); ++i) {
        out += text[i];
        digits = true;
    }
    if (i < n && text[i] == '.') {
        out += '.';
        for (++i; i < n && isDigit(text[i]); ++i) {
            out += text[i];
            digits = true;
        }
    }
    if (!digits)
        return {};
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        if (j < n && isDigit(text[j])) {
            for (; j < n && isDigit(text[j]); ++j)
                exponent += text[j];
            out += exponent;
        }
    }
    return out;
}

} // namespace

std::optional<std::string> profileValue(const std::string& text, const std::string& section, const std::string& key)
{
    const Profile profile = parse(text);
    const Position position = find(profile.lines, trimmed(section), trimmed(key));
    if (!position.keyLine)
        return std::nullopt;
    return valueOf(lineText(profile.lines, *position.keyLine));
}

std::optional<std::string> withProfileValue(const std::string& text, const std::string& section, const std::string& key,
                                            const std::string& value, std::string* error)
{
    const std::string sectionName = trimmed(section);
    const std::string keyName = trimmed(key);
    if (sectionName.empty() || sectionName.find(']') != std::string::npos || hasLineBreak(sectionName)) {
        fail(error, "Invalid section name");
        return std::nullopt;
    }
    if (keyName.empty() || keyName.find('=') != std::string::npos || keyName.starts_with('[') ||
        keyName.starts_with(';') || hasLineBreak(keyName)) {
        fail(error, "Invalid key name");
        return std::nullopt;
    }
    if (hasLineBreak(value)) {
        fail(error, "The value holds a line break");
        return std::nullopt;
    }
    Profile profile = parse(text);
    auto& lines = profile.lines;
    const Position position = find(lines, sectionName, keyName);
    if (position.keyLine) {
        // Keep the key as the file spells it, with its spacing.
        Line& line = lines[*position.keyLine];
        line.text = line.text.substr(0, line.text.find('=') + 1) + value;
    } else {
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = profile.newline;
        const Line entry{keyName + '=' + value, profile.newline};
        if (position.sectionEnd) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*position.sectionEnd) + 1, entry);
        } else {
            lines.push_back({'[' + sectionName + ']', profile.newline});
            lines.push_back(entry);
        }
    }
    std::string bytes;
    for (const Line& line : lines)
        bytes += line.text + line.end;
    return bytes;
}

std::string readProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                              const std::string& fallback)
{
    const auto text = readFileBytes(file, nullptr);
    if (!text)
        return fallback;
    return profileValue(*text, section, key).value_or(fallback);
}

bool writeProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                        const std::string& value, std::string* error)
{
    // The names and the value are checked before the file is read.
    if (!withProfileValue({}, section, key, value, error))
        return false;
    const auto text = readFileBytes(file, error);
    if (!text)
        return false;
    const auto updated = withProfileValue(*text, section, key, value, error);
    return updated && replaceFile(file, *updated, error);
}

std::string fullWidthToAscii(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        if (i + 2 < text.size() && byte(i) == 0xEF && (byte(i + 1) == 0xBC || byte(i + 1) == 0xBD)) {
            // U+FF00 + (second & 1) * 0x40 + (third & 0x3F)
            const unsigned code = 0xFF00 + (byte(i + 1) == 0xBD ? 0x40u : 0u) + (byte(i + 2) & 0x3Fu);
            if (code >= 0xFF01 && code <= 0xFF5E && (byte(i + 2) & 0xC0) == 0x80) {
                out += static_cast<char>(code - 0xFEE0);
                i += 2;
                continue;
            }
        }
        if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            out += ' ';
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

int textToInteger(const std::string& text)
{
    const std::string number = leadingNumber(fullWidthToAscii(text));
    if (number.empty())
        return 0;
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small in magnitude: the sign and the size decide.
        const bool negative = number.front() == '-';
        const bool tiny = number.find("e-") != std::string::npos;
        return tiny ? 0 : (negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
    }
    if (result.ec != std::errc{} || std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (value <= lowest)
        return std::numeric_limits<int>::min();
    if (value >= highest)
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value));
}

bool isMissingOrOwnFile(const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

} // namespace sg::paths
