#include "PrivateProfile.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace sg::shell {

namespace {

// One line of the file, its end-of-line bytes kept apart so that lines we do
// not change are written back exactly.
struct Line {
    QByteArray text;
    QByteArray end; // "\n", "\r\n" or empty for a last line without one
};

struct Profile {
    std::vector<Line> lines;
    QByteArray newline = "\n"; // the file's own line end, for added lines
};

std::vector<Line> splitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', start);
        if (feed < 0) {
            lines.push_back({bytes.mid(start), {}});
            break;
        }
        const bool crlf = feed > start && bytes[feed - 1] == '\r';
        const qsizetype textEnd = crlf ? feed - 1 : feed;
        lines.push_back({bytes.mid(start, textEnd - start), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        start = feed + 1;
    }
    return lines;
}

// Reads the file; a missing file is an empty profile, an unreadable one is none.
std::optional<Profile> load(const QString& path, QString* error)
{
    Profile profile;
    QFile file(path);
    if (!file.exists()) {
        return profile;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return std::nullopt;
    }
    profile.lines = splitLines(file.readAll());
    for (const auto& line : profile.lines) {
        if (!line.end.isEmpty()) {
            profile.newline = line.end;
            break;
        }
    }
    return profile;
}

QString lineText(const std::vector<Line>& lines, std::size_t index)
{
    QString text = QString::fromUtf8(lines[index].text);
    if (index == 0 && text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1); // byte order mark
    }
    return text.trimmed();
}

// The section name when the line is a section header.
std::optional<QString> sectionName(const QString& text)
{
    if (!text.startsWith(u'[')) {
        return std::nullopt;
    }
    const qsizetype close = text.indexOf(u']');
    return text.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a key lives in the lines: the first matching section's last content
// line, and the first matching key line in any matching section.
struct Position {
    std::optional<std::size_t> sectionEnd; // insert a new key after this line
    std::optional<std::size_t> keyLine;
};

Position find(const std::vector<Line>& lines, const QString& section, const QString& key)
{
    Position position;
    bool inSection = false;
    bool firstSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString text = lineText(lines, i);
        if (const auto name = sectionName(text)) {
            inSection = sameName(*name, section);
            firstSection = inSection && !position.sectionEnd;
            if (firstSection) {
                position.sectionEnd = i;
            }
            continue;
        }
        if (!inSection || text.isEmpty()) {
            continue;
        }
        if (firstSection) {
            position.sectionEnd = i;
        }
        const qsizetype equals = text.indexOf(u'=');
        if (!text.startsWith(u';') && equals >= 0 && sameName(text.left(equals).trimmed(), key)) {
            position.keyLine = i;
            return position;
        }
    }
    return position;
}

QString valueOf(const QString& text)
{
    QString value = text.mid(text.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool fail(QString* error, const QString& cause)
{
    if (error) {
        *error = cause;
    }
    return false;
}

} // namespace

QString readProfileString(const QString& file, const QString& section, const QString& key, const QString& fallback)
{
    const auto profile = load(file, nullptr);
    if (!profile) {
        return fallback;
    }
    const Position position = find(profile->lines, section.trimmed(), key.trimmed());
    if (!position.keyLine) {
        return fallback;
    }
    return valueOf(lineText(profile->lines, *position.keyLine));
}

bool writeProfileString(const QString& file, const QString& section, const QString& key, const QString& value,
                        QString* error)
{
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || sectionName.contains(u']') || hasLineBreak(sectionName)) {
        return fail(error, QStringLiteral("Invalid section name"));
    }
    if (keyName.isEmpty() || keyName.contains(u'=') || keyName.startsWith(u'[') || keyName.startsWith(u';') ||
        hasLineBreak(keyName)) {
        return fail(error, QStringLiteral("Invalid key name"));
    }
    if (hasLineBreak(value)) {
        return fail(error, QStringLiteral("The value holds a line break"));
    }
    auto profile = load(file, error);
    if (!profile) {
        return false;
    }
    auto& lines = profile->lines;
    const Position position = find(lines, sectionName, keyName);
    const QByteArray entry = keyName.toUtf8() + '=' + value.toUtf8();
    if (position.keyLine) {
        // Keep the key as the file spells it, with its spacing.
        Line& line = lines[*position.keyLine];
        line.text = line.text.left(line.text.indexOf('=') + 1) + value.toUtf8();
    } else {
        if (!lines.empty() && lines.back().end.isEmpty()) {
            lines.back().end = profile->newline;
        }
        if (position.sectionEnd) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*position.sectionEnd) + 1,
                         Line{entry, profile->newline});
        } else {
            lines.push_back({'[' + sectionName.toUtf8() + ']', profile->newline});
            lines.push_back({entry, profile->newline});
        }
    }

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        return fail(error, out.errorString());
    }
    for (const auto& line : lines) {
        out.write(line.text);
        out.write(line.end);
    }
    if (!out.commit()) {
        return fail(error, out.errorString());
    }
    return true;
}

} // namespace sg::shell
