/*
 * Edits INI text line by line without reformatting it. parse splits the bytes into lines, each
 * keeping its own ending, and find walks them, comparing trimmed, case-blind names to locate the
 * section and key. profileValue reads that line, and withProfileValue rewrites it or inserts a new
 * one. The output joins the lines back with their original endings, so untouched lines keep their
 * bytes, while added lines take the first line ending seen in the file.
 */
#include "platform/paths/ProfileText.h"

#include <optional>
#include <vector>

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

// Splits at each '\n', and a '\r' directly before it belongs to the ending. A final piece without
// '\n' gets an empty ending, and empty input gives no lines. Example: "a\r\nb" gives {"a","\r\n"}
// and {"b",""}.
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

// No text, with the cause in `error`.
std::optional<std::string> refused(std::string* error, const char* cause)
{
    if (error)
        *error = cause;
    return std::nullopt;
}

Profile parse(const std::string& bytes)
{
    Profile profile;
    profile.lines = splitLines(bytes);
    // The first line that has an ending sets the newline; a file with none keeps "\n".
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
    // compare on a shorter remainder never matches, so a multi-byte space cut off at the end of
    // the text is not counted.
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
        // Seen from the end, a space may be one, two or three bytes long, so each width is tried
        // at end-width; the start guard keeps the search from reaching back into the leading trim.
        // Example: "a" followed by E3 80 80 matches at width 3 and trims to "a".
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
    // The byte-order mark is stripped only from the first line, the one place it can stand.
    if (index == 0 && text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3); // byte order mark
    return trimmed(text);
}

// The section name when the line is a section header.
std::optional<std::string> sectionName(const std::string& text)
{
    if (!text.starts_with('['))
        return std::nullopt;
    // A header without ']' still counts, its name running to the end of the line.
    const std::size_t close = text.find(']');
    return trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; other bytes, including UTF-8 sequences, must match
        // exactly.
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
    // firstSection is set only for lines of the first matching section, so a new key goes there
    // even when the same section appears again later.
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
        // Blank lines are skipped, so sectionEnd stays on the last non-empty line and a new key
        // lands right after the content rather than after trailing blanks; ';' lines still move
        // it.
        if (!inSection || text.empty())
            continue;
        if (firstSection)
            position.sectionEnd = i;
        const std::size_t equals = text.find('=');
        // A ';' line is a comment even when it holds '='. The text before '=' is trimmed before
        // comparing, so " Count = 3" matches "count".
        if (!text.starts_with(';') && equals != std::string::npos && sameName(trimmed(text.substr(0, equals)), key)) {
            position.keyLine = i;
            // Returning at the first match makes the first matching key win. sectionEnd may be
            // unfinished here, but it is used only when no key was found.
            return position;
        }
    }
    return position;
}

std::string valueOf(const std::string& text)
{
    // Only key lines, which hold '=', are passed here.
    std::string value = trimmed(text.substr(text.find('=') + 1));
    // Only one matching pair is removed: "'x'" gives x, while "\"x'" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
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
    // A ']' would end the header early and a line break would start a new line, so either would
    // make the name read back differently.
    if (sectionName.empty() || sectionName.find(']') != std::string::npos || hasLineBreak(sectionName))
        return refused(error, "Invalid section name");
    // '=' would split the key, and a leading '[' or ';' would make the line read as a header or a
    // comment.
    if (keyName.empty() || keyName.find('=') != std::string::npos || keyName.starts_with('[') ||
        keyName.starts_with(';') || hasLineBreak(keyName))
        return refused(error, "Invalid key name");
    if (hasLineBreak(value))
        return refused(error, "The value holds a line break");
    Profile profile = parse(text);
    auto& lines = profile.lines;
    const Position position = find(lines, sectionName, keyName);
    if (position.keyLine) {
        // Keep the key as the file spells it, with its spacing.
        Line& line = lines[*position.keyLine];
        // Everything after '=' is replaced, so the spacing or quotes around the old value are
        // dropped and the value is written exactly as given.
        line.text = line.text.substr(0, line.text.find('=') + 1) + value;
    } else {
        // A last line without an ending gets one first; otherwise the added line would join it.
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = profile.newline;
        const Line entry{keyName + '=' + value, profile.newline};
        // The key is inserted right after sectionEnd. Example: the lines "[a]", "x=1", "", "[b]"
        // give sectionEnd 1, so "y=2" goes in at index 2.
        if (position.sectionEnd) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*position.sectionEnd) + 1, entry);
        } else {
            // With no matching section, a new header and the key are added at the end.
            lines.push_back({'[' + sectionName + ']', profile.newline});
            lines.push_back(entry);
        }
    }
    std::string bytes;
    for (const Line& line : lines)
        bytes += line.text + line.end;
    return bytes;
}

} // namespace sg::paths
