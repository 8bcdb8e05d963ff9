// Feeds arbitrary text to the INI rules of Record.ini. The input is split on
// NUL bytes: the file's text, then a section, a key and a value to write, and
// a second section and key to read (missing parts are "config", "config",
// "1"). A value written is read back (trimmed and unquoted, so a plain value
// as it was), writing it again changes nothing, only its line changes (or one
// is added) and no other key's value changes; any text takes the counter,
// which reads back as the number written; the number read from any text
// gives a next take number within 1..2147483647 that is free.
#include "platform/paths/LeadingNumber.h"
#include "platform/paths/ProfileText.h"
#include "record/TakeFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace sg::paths;

namespace {

std::vector<std::string> splitOnNul(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    return parts;
}

bool startsOrEndsWithSpace(const std::string& value)
{
    for (const std::string space : {" ", "\t", "\v", "\f", "\r", "\n", "\xC2\xA0", "\xE3\x80\x80"})
        if (value.starts_with(space) || value.ends_with(space))
            return true;
    return false;
}

// A value that reads back exactly as written: no spaces to trim, no quotes to take off.
bool isPlain(const std::string& value)
{
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return !quoted && !startsOrEndsWithSpace(value);
}

// The parts of `before` and `after` between their common beginning and end.
std::pair<std::string, std::string> difference(const std::string& before, const std::string& after)
{
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < common && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < common - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {before.substr(prefix, before.size() - prefix - suffix),
            after.substr(prefix, after.size() - prefix - suffix)};
}

// `after` is `before` with one line changed (when the key was there) or with
// lines added (and a line end given to a last line without one).
void checkOtherLinesKept(const std::string& before, const std::string& after, bool keyWasThere)
{
    if (keyWasThere) {
        const auto [removed, added] = difference(before, after);
        if (removed.find('\n') != std::string::npos || added.find('\n') != std::string::npos)
            std::abort();
        return;
    }
    for (const char* end : {"", "\n", "\r\n"})
        if (difference(before + end, after).first.empty())
            return;
    std::abort();
}

void checkNextTakeNumber(int last, const std::set<int>& taken)
{
    const auto number = sg::record::NextFreeNumber(last, [&](int n) { return !taken.contains(n); });
    const int largest = std::numeric_limits<int>::max();
    if (!number || *number < 1 || taken.contains(*number))
        std::abort();
    const long long from = (last < 0 || last == largest) ? 1 : last + 1LL;
    // Every number from `from` on (round past the largest to 1) before it is taken.
    const long long skipped = *number >= from ? *number - from : (largest - from + 1) + (*number - 1);
    if (skipped > static_cast<long long>(taken.size()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = splitOnNul(data, size);
    const auto part = [&](std::size_t i, const char* missing) { return i < parts.size() ? parts[i] : missing; };
    const std::string& text = parts[0];
    const std::string section = part(1, "config");
    const std::string key = part(2, "config");
    const std::string value = part(3, "1");
    const std::string otherSection = part(4, "config");
    const std::string otherKey = part(5, "config");

    const auto before = profileValue(text, section, key);
    std::string error;
    const auto written = withProfileValue(text, section, key, value, &error);
    if (!written) {
        if (error.empty())
            std::abort();
    } else {
        const auto read = profileValue(*written, section, key);
        if (!read || (isPlain(value) && *read != value))
            std::abort();
        if (withProfileValue(*written, section, key, value) != written)
            std::abort();
        checkOtherLinesKept(text, *written, before.has_value());
        const auto otherBefore = profileValue(text, otherSection, otherKey);
        const auto otherAfter = profileValue(*written, otherSection, otherKey);
        if (otherAfter != otherBefore && otherAfter != read)
            std::abort();
    }

    // The take counter: written as decimal text, read as its leading number.
    const int counter = textToInteger(value);
    if (textToInteger(fullWidthToAscii(value)) != counter)
        std::abort();
    const auto withCounter = withProfileValue(text, "config", "config", std::to_string(counter));
    if (!withCounter || textToInteger(profileValue(*withCounter, "config", "config").value_or("")) != counter)
        std::abort();
    const int stored = textToInteger(profileValue(text, "config", "config").value_or(""));
    // A few numbers just after the counter, or from 1 on, are taken already.
    std::set<int> taken;
    for (std::size_t i = 0; i < std::min<std::size_t>(otherKey.size(), 8); ++i) {
        const unsigned byte = static_cast<unsigned char>(otherKey[i]);
        const unsigned first = byte & 1u ? static_cast<unsigned>(stored) + 1u : 1u;
        taken.insert(static_cast<int>(first + (byte >> 1) % 4));
    }
    checkNextTakeNumber(stored, taken);
    return 0;
}
