// Private profile files: reading and writing by the rules of section and
// key names compared without case, values trimmed and unquoted, every other
// line kept.

#include "ShellTestEnv.h"
#include "platform/shell/PrivateProfile.h"

#include <gtest/gtest.h>

#include <optional>

namespace sg::shell {
namespace {

using test::readAll;
using test::writeAll;

// Each case runs in its own temporary folder, so no case sees another case's file.
struct ReadCase {
    const char* name;
    std::optional<QByteArray> file; // empty: no file
    QString section;
    QString key;
    QString expected; // with the fallback "none"
};

// The table shows the read rules. Names are trimmed and compared without case. Within a section
// the first matching key wins, but a later section of the same name is searched too. Quotes are
// removed only in matching pairs, and the spaces inside them are kept. An empty value returns ""
// rather than the fallback. Lines starting with ';' are skipped. CRLF line ends and a UTF-8 byte
// order mark are both handled.
TEST(PrivateProfile, ReadTable)
{
    const ReadCase cases[] = {
        {"missing file", std::nullopt, "config", "config", "none"},
        {"plain", "[config]\nconfig=41\n", "config", "config", "41"},
        {"names compared without case", "[Config]\nCONFIG=7\n", "config", "Config", "7"},
        {"spaces around names and value", "  [ config ]  \n  config  =   12  \n", "config", "config", "12"},
        {"names given with spaces", "[config]\nconfig=3\n", "  config", "\tconfig ", "3"},
        {"double quotes removed", "[config]\nconfig=\"  5 \"\n", "config", "config", "  5 "},
        {"single quotes removed", "[config]\nconfig='x'\n", "config", "config", "x"},
        {"unmatched quote kept", "[config]\nconfig=\"5\n", "config", "config", "\"5"},
        {"empty value is not missing", "[config]\nconfig=\n", "config", "config", ""},
        {"value holding '='", "[config]\nconfig=a=b\n", "config", "config", "a=b"},
        {"missing section", "[other]\nconfig=3\n", "config", "config", "none"},
        {"missing key", "[config]\nother=3\n", "config", "config", "none"},
        {"key of another section", "[other]\nconfig=3\n[config]\nx=1\n", "config", "config", "none"},
        {"comment line skipped", "[config]\n;config=9\nconfig=4\n", "config", "config", "4"},
        {"first of two keys", "[config]\nconfig=1\nconfig=2\n", "config", "config", "1"},
        {"second section of the same name", "[config]\na=1\n[CONFIG]\nconfig=5\n", "config", "config", "5"},
        {"CRLF line ends", "[config]\r\nconfig=8\r\n", "config", "config", "8"},
        {"byte order mark", "\xEF\xBB\xBF[config]\nconfig=6\n", "config", "config", "6"},
        {"no final line end", "[config]\nconfig=9", "config", "config", "9"},
        {"UTF-8 names and value", "[配置]\n键=值\n", "配置", "键", "值"},
        {"empty file", "", "config", "config", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Record.ini");
        // With nullopt no file is written at all; this differs from the "empty file" case, where
        // the file exists with zero bytes.
        if (c.file) {
            writeAll(path, *c.file);
        }
        EXPECT_EQ(readProfileString(path, c.section, c.key, "none"), c.expected);
    }
}

struct WriteCase {
    const char* name;
    std::optional<QByteArray> before; // empty: no file
    QString section;
    QString key;
    QString value;
    // The exact bytes the file must hold after the write.
    QByteArray after;
};

// The writer edits the file in place. Only the value of the first matching key changes; the key's
// spelling and the spaces before '=' stay, and the spaces after '=' go, so "  Config = 41" becomes
// "  Config =42". A missing key goes after the section's last non-blank line. A missing section is
// appended, and a line end is added first if the file lacked one. Added lines use the file's line
// end, CRLF or "\n". Bytes that are not UTF-8 on untouched lines survive as they were.
TEST(PrivateProfile, WriteTable)
{
    const WriteCase cases[] = {
        {"creates the file", std::nullopt, "config", "config", "1", "[config]\nconfig=1\n"},
        {"replaces the value", "[config]\nconfig=41\n", "config", "config", "42", "[config]\nconfig=42\n"},
        {"keeps the file's spelling and spacing", "[CONFIG]\r\n  Config = 41\r\n", "config", "config", "42",
         "[CONFIG]\r\n  Config =42\r\n"},
        {"keeps every other line", "; note\n[other]\nx = 1\n\n[config]\nconfig=3\nkeep=yes\n[last]\n", "config",
         "config", "4", "; note\n[other]\nx = 1\n\n[config]\nconfig=4\nkeep=yes\n[last]\n"},
        {"adds the key at the end of its section", "[config]\na=1\n\n[other]\nb=2\n", "config", "config", "42",
         "[config]\na=1\nconfig=42\n\n[other]\nb=2\n"},
        {"adds the key to an empty section", "[config]\n[other]\n", "config", "config", "1",
         "[config]\nconfig=1\n[other]\n"},
        {"adds the section at the end", "[other]\nb=2", "config", "config", "42",
         "[other]\nb=2\n[config]\nconfig=42\n"},
        {"added lines use the file's line end", "[other]\r\nb=2\r\n", "config", "config", "42",
         "[other]\r\nb=2\r\n[config]\r\nconfig=42\r\n"},
        {"empty file", "", "config", "config", "7", "[config]\nconfig=7\n"},
        {"only the first of two keys", "[config]\nconfig=1\nconfig=2\n", "config", "config", "3",
         "[config]\nconfig=3\nconfig=2\n"},
        {"UTF-8 value", std::nullopt, "config", "config", "五", "[config]\nconfig=五\n"},
        {"bytes that are not UTF-8 kept", "\xB2\xE2\xCA\xD4\n[config]\nconfig=1\n", "config", "config", "2",
         "\xB2\xE2\xCA\xD4\n[config]\nconfig=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Record.ini");
        if (c.before) {
            writeAll(path, *c.before);
        }
        QString error;
        // ASSERT ends the whole test at the first case whose write fails, so later cases are not
        // run.
        ASSERT_TRUE(writeProfileString(path, c.section, c.key, c.value, &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), c.after);
        // Reading back must give the value that was written; no value in this table has outer
        // spaces, which reading would trim.
        EXPECT_EQ(readProfileString(path, c.section, c.key), c.value);
        // Written through a temporary file that is gone afterwards.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Record.ini"});
    }
}

TEST(PrivateProfile, ValueIsReadBackTrimmed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Record.ini");
    // The value is written with its outer spaces, but reading trims them, so "  5 " comes back as
    // "5".
    ASSERT_TRUE(writeProfileString(path, "config", "config", "  5 "));
    EXPECT_EQ(readProfileString(path, "config", "config"), "5");
}

// Every case must fail with a message and leave Record.ini byte for byte as it was. Names are
// refused when they contain '=' or ']', when they are empty, or when they become empty after
// trimming, as " " does. A value is refused when it holds a line break.
TEST(PrivateProfile, WriteFailuresLeaveTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Record.ini");
    writeAll(path, "[config]\nconfig=1\n");
    struct Case {
        const char* name;
        QString file, section, key, value;
    };
    const Case cases[] = {
        {"folder missing", dir.filePath("missing/Record.ini"), "config", "config", "2"},
        {"path is a folder", dir.path(), "config", "config", "2"},
        {"value with a line break", path, "config", "config", "2\n[x]"},
        {"key with '='", path, "config", "a=b", "2"},
        {"empty key", path, "config", " ", "2"},
        {"section with ']'", path, "con]fig", "config", "2"},
        {"empty section", path, "", "config", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(writeProfileString(c.file, c.section, c.key, c.value, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readAll(path), "[config]\nconfig=1\n");
    // A failed write into a missing folder does not create that folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

} // namespace
} // namespace sg::shell
