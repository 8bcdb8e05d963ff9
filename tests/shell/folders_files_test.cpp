// Special folders from a temporary HOME/XDG/TMPDIR, folder creation and
// deletion for good.

#include "ShellTestEnv.h"
#include "platform/shell/Files.h"
#include "platform/shell/SpecialFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace sg::shell {
namespace {

using test::ScopedEnv;
using test::writeAll;

// Each test gets a fresh temporary root, and HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR point
// at subfolders of it for the life of the test, so folder lookups never see the real user's
// settings. Members are initialized in declaration order, so root_ must come before home_ and the
// ScopedEnv members that read its paths. Only the paths are set here; none of the subfolders is
// created.
class Folders : public ::testing::Test {
protected:
    QTemporaryDir root_;
    QString home_ = root_.filePath("home");
    ScopedEnv home{"HOME", home_.toStdString()};
    ScopedEnv config{"XDG_CONFIG_HOME", root_.filePath("config").toStdString()};
    ScopedEnv data{"XDG_DATA_HOME", root_.filePath("data").toStdString()};
    ScopedEnv tmp{"TMPDIR", root_.filePath("tmp").toStdString()};
};

TEST_F(Folders, DesktopFromTheUserDirectories)
{
    QDir().mkpath(root_.filePath("config"));
    // The line keeps a literal $HOME, and the expectation shows that desktopFolder expands it
    // against the fixture's HOME and ends the result with a slash.
    writeAll(root_.filePath("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    EXPECT_EQ(desktopFolder(), home_ + "/桌面/");
}

TEST_F(Folders, DesktopWithoutUserDirectoriesIsHomeDesktop)
{
    // There is no user-dirs.dirs in the config folder, so the result falls back to HOME plus
    // "/Desktop/".
    EXPECT_EQ(desktopFolder(), home_ + "/Desktop/");
}

TEST_F(Folders, DesktopWithoutHomeIsStillAbsolute)
{
    // HOME is set to an empty value rather than removed. The test asks only for an absolute path
    // that ends in "/", whatever folder is chosen.
    ScopedEnv noHome("HOME", "");
    const QString desktop = desktopFolder();
    EXPECT_TRUE(QDir::isAbsolutePath(desktop)) << desktop.toStdString();
    EXPECT_TRUE(desktop.endsWith("/"));
}

TEST_F(Folders, UserTempFolderFollowsTmpdir)
{
    // The folder is made first. The expected value is TMPDIR with a trailing slash added.
    QDir().mkpath(root_.filePath("tmp"));
    EXPECT_EQ(userTempFolder(), root_.filePath("tmp") + "/");
}

TEST_F(Folders, UserTempFolderWithoutTmpdirIsAPrivateCacheFolder)
{
    ScopedEnv noTmpdir("TMPDIR", "");
    // Runs twice. First XDG_CACHE_HOME is root/cache; then it is empty, and the base falls back to
    // HOME/.cache. Either way a songguo-mic subfolder is expected, and it must exist afterwards,
    // so userTempFolder creates it.
    for (const bool xdgCache : {true, false}) {
        ScopedEnv cache("XDG_CACHE_HOME", xdgCache ? root_.filePath("cache").toStdString() : std::string());
        const QString expected = (xdgCache ? root_.filePath("cache") : home_ + "/.cache") + "/songguo-mic/";
        EXPECT_EQ(userTempFolder(), expected);
        const QFileInfo folder(expected);
        // In Qt's permission flags, 0x7000 holds the owner bits, 0x0070 the group bits and 0x0007
        // the other bits. The 0x0700 user bits are left out of the mask.
        EXPECT_TRUE(folder.isDir()) << expected.toStdString();
        // Mode 700: everything for the owner, nothing for group and others.
        EXPECT_EQ(folder.permissions() & 0x7077, 0x7000) << expected.toStdString();
    }
}

TEST_F(Folders, FixedCounterFile)
{
    // With XDG_DATA_HOME set, the file lies under it. Once it is cleared, the file lies under
    // HOME/.local/share.
    EXPECT_EQ(fixedCounterFile(), root_.filePath("data") + "/tonebin/config1.inf");
    ScopedEnv noData("XDG_DATA_HOME", "");
    EXPECT_EQ(fixedCounterFile(), home_ + "/.local/share/tonebin/config1.inf");
}

TEST(Files, CreateDirectories)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("file"), "x");
    // Success must come with an empty error and failure with a non-empty one. The cases run in
    // order, so "existing folder" sees the folder that "missing parents" just made.
    const struct {
        const char* name;
        QString folder;
        bool ok;
    } cases[] = {
        {"missing parents", dir.filePath("Desktop/Record"), true},
        {"existing folder", dir.filePath("Desktop/Record"), true},
        {"trailing slash", dir.filePath("other/"), true},
        {"a file of that name", dir.filePath("file"), false},
        {"below a file", dir.filePath("file/sub"), false},
        {"empty path", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(createDirectories(c.folder, &error), c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        if (c.ok) {
            // A true result must also leave a real folder at the path.
            EXPECT_TRUE(QFileInfo(c.folder).isDir());
        }
    }
}

// A missing path counts as usable. A FIFO, a folder and a symlink do not, even though the link
// points at own.ini, which is usable itself. The foreign file is checked only when chown to uid
// and gid 65534 worked.
TEST(Files, OnlyMissingOrOwnRegularFilesMayBeUsed)
{
    QTemporaryDir root;
    const QString own = root.filePath("own.ini");
    writeAll(own, "[config]\n");
    const QString foreign = root.filePath("foreign.ini");
    writeAll(foreign, "[config]\n");
    const bool chowned = ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;
    const QString fifo = root.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile::link(own, root.filePath("link.ini"));
    QDir().mkpath(root.filePath("folder.ini"));

    const struct {
        const char* name;
        bool usable;
    } cases[] = {
        {"missing.ini", true}, {"own.ini", true}, {"fifo.ini", false}, {"link.ini", false}, {"folder.ini", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMissingOrOwnFile(root.filePath(c.name)), c.usable) << c.name;
    }
    if (chowned) { // only root can give a file to another user
        EXPECT_FALSE(isMissingOrOwnFile(foreign));
    }
}

TEST(Files, DeleteForGood)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("take.wav"), "x");
    writeAll(dir.filePath("target.wav"), "x");
    QFile::link(dir.filePath("target.wav"), dir.filePath("link.wav"));
    QDir().mkpath(dir.filePath("folder"));
    writeAll(dir.filePath("folder/inner.wav"), "x");

    // The order of the cases matters: the second take.wav case fails because the first one removed
    // the file. For the link case only the link goes; the checks after the loop show that
    // target.wav and the folder's contents remain.
    const struct {
        const char* name;
        QString path;
        bool ok;
    } cases[] = {
        {"a file", dir.filePath("take.wav"), true},
        {"the same file again", dir.filePath("take.wav"), false},
        {"nothing there", dir.filePath("missing.wav"), false},
        {"a folder", dir.filePath("folder"), false},
        {"a link: the link goes", dir.filePath("link.wav"), true},
        {"empty path", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(deleteFileForGood(c.path, &error), c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("take.wav")));
    EXPECT_FALSE(QFileInfo(dir.filePath("link.wav")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("target.wav")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("folder/inner.wav")));
}

} // namespace
} // namespace sg::shell
