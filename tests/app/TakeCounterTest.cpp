// Record.ini belongs to one user: two users, told apart by their TMPDIR or
// XDG_CACHE_HOME, keep counters of their own, and a Record.ini of another
// user is neither read nor written.
#include "app/TakeCounter.h"
#include "QtTestGroup.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace take_counter_test {

using namespace sg;

namespace {

using Environment = sg::test::ScopedEnv;

// Answers an empty array when the file cannot be opened, so a failed read compares equal to an
// empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TakeCounterTest : public QObject {
    Q_OBJECT
private slots:
    // Every test starts from a fresh temporary HOME with TMPDIR and XDG_CACHE_HOME cleared, so
    // only the variable a test sets picks the counter's folder.
    void init()
    {
        home_.emplace();
        environment_.emplace();
        environment_->set("HOME", home_->path().toStdString());
        environment_->set("TMPDIR", {});
        environment_->set("XDG_CACHE_HOME", {});
    }
    // Undoes init in reverse order: the environment first, then the temporary home.
    void cleanup()
    {
        environment_.reset();
        home_.reset();
    }

    void eachUserKeepsAFileOfTheirOwn_data();
    void eachUserKeepsAFileOfTheirOwn();
    void defaultIsTheCacheFolder();
    void anotherUsersFileIsLeftAlone();

private:
    // The environment of one user, `name`, told apart by `variable`.
    void becomeUser(const char* variable, const QString& name)
    {
        // The folder is created before the variable names it, and calling this again with an
        // earlier name returns to that user's folder with its files intact.
        const QString folder = home_->filePath(name);
        QDir().mkpath(folder);
        qputenv(variable, folder.toUtf8());
    }

    std::optional<QTemporaryDir> home_;
    std::optional<Environment> environment_;
};

void TakeCounterTest::eachUserKeepsAFileOfTheirOwn_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("folder"); // of Record.ini, under the variable's folder
    // With TMPDIR, Record.ini lies directly in the folder; with XDG_CACHE_HOME, it lies one level
    // down, for example first/songguo-mic/Record.ini.
    QTest::newRow("TMPDIR") << "TMPDIR"
                            << "";
    QTest::newRow("XDG_CACHE_HOME") << "XDG_CACHE_HOME"
                                    << "songguo-mic/";
}

void TakeCounterTest::eachUserKeepsAFileOfTheirOwn()
{
    QFETCH(QString, variable);
    QFETCH(QString, folder);
    const QByteArray name = variable.toUtf8();

    becomeUser(name.constData(), "first");
    QCOMPARE(app::takeCounterFile(), home_->filePath("first/" + folder + "Record.ini"));
    QVERIFY(app::writeTakeCounter(5));

    becomeUser(name.constData(), "second");
    // The second user must not see the first user's 5.
    QCOMPARE(app::readTakeCounterText(), QString());
    QVERIFY(app::writeTakeCounter(9));
    QCOMPARE(app::readTakeCounter(), 9);

    becomeUser(name.constData(), "first");
    // The first user's 5 survived the second user's write of 9.
    QCOMPARE(app::readTakeCounter(), 5);
}

void TakeCounterTest::defaultIsTheCacheFolder()
{
    // With both variables cleared in init, the file falls back to the cache folder under HOME.
    QCOMPARE(app::takeCounterFile(), home_->filePath(".cache/songguo-mic/Record.ini"));
    QVERIFY(app::writeTakeCounter(3));
    QCOMPARE(app::readTakeCounterText(), QStringLiteral("3"));
}

void TakeCounterTest::anotherUsersFileIsLeftAlone()
{
    becomeUser("TMPDIR", "shared");
    const QString path = app::takeCounterFile();
    const QByteArray content = "[config]\nconfig=41\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The chown hands the file to another uid; without root it fails and the test is skipped.
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        QSKIP("only root can give the file to another user");

    // Another user's file reads as empty text and as counter 0.
    QCOMPARE(app::readTakeCounterText(), QString());
    QCOMPARE(app::readTakeCounter(), 0);
    QString error;
    // The write fails with an error naming the path, and the file's bytes stay as written above.
    QVERIFY(!app::writeTakeCounter(42, &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(readAll(path), content);
}

SG_QTEST_GUILESS_MAIN(TakeCounterTest)

} // namespace take_counter_test

#include "TakeCounterTest.moc"
