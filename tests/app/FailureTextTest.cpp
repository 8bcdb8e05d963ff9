// The window says every cause in Chinese: the words for each failure the
// engines report as data (a start the server refuses is in RecordingTest).
#include "app/FailureText.h"
#include "QtTestGroup.h"
#include "record/WaveFileError.h"

#include <QObject>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>

// Registers TakeFailure with Qt's meta-type system, which QTest::addColumn<TakeFailure> and QFETCH
// need to carry it as row data.
Q_DECLARE_METATYPE(sg::record::TakeFailure)

namespace failure_text_test {

using namespace sg;

namespace {

// Latin letters spelling an English word: the text is not Chinese alone.
bool hasEnglishWord(const QString& text)
{
    // Three or more Latin letters in a row count as a word, so a stray unit or single letter
    // passes while "WAV" or a file name's "spool" would not.
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
}

} // namespace

// Data-driven test: QtTest runs everyFailureHasChineseWords once per row that its _data slot adds,
// fetching that row's failure and expected fragment.
class FailureTextTest : public QObject {
    Q_OBJECT
private slots:
    void everyFailureHasChineseWords_data();
    void everyFailureHasChineseWords();
    void everyPortErrorHasChineseWords();
};

void FailureTextTest::everyFailureHasChineseWords_data()
{
    using record::TakeFailure;
    using record::TakeFailureKind;
    QTest::addColumn<TakeFailure>("failure");
    QTest::addColumn<QString>("expected"); // a part of the text
    // The two memory rows share one kind; the copy with frames set to 300 must name those 300 lost
    // frames, while the bare one only says memory ran short.
    TakeFailure memory = TakeFailure::of(TakeFailureKind::memory);
    TakeFailure dropped = memory;
    dropped.frames = 300;
    QTest::newRow("unsupported format") << TakeFailure::of(TakeFailureKind::unsupportedFormat)
                                        << QStringLiteral("不支持这种录音格式");
    QTest::newRow("server gone") << TakeFailure::ofPort(record::PortStep::checkFormat, audio::PortError::serverGone)
                                 << QStringLiteral("无法连接音频服务器");
    QTest::newRow("device lost") << TakeFailure::ofPort(record::PortStep::reset, audio::PortError::deviceLost)
                                 << QStringLiteral("录音设备已断开");
    QTest::newRow("spool on a full disk")
        << TakeFailure::ofFile(TakeFailureKind::spoolNotCreated, ENOSPC, "/s/take-1-0.spool")
        << QStringLiteral("无法创建暂存文件 /s/take-1-0.spool：磁盘已满");
    QTest::newRow("memory to join") << memory << QStringLiteral("内存不足");
    QTest::newRow("memory during the take") << dropped << QStringLiteral("有 300 帧声音没能保留");
    QTest::newRow("name taken") << TakeFailure::ofFile(TakeFailureKind::nameTaken, EEXIST, "/r/1.wav")
                                << QStringLiteral("文件 /r/1.wav 已存在");
    QTest::newRow("read-only disk") << TakeFailure::ofFile(TakeFailureKind::fileError, EROFS, "/r/1.wav")
                                    << QStringLiteral("磁盘是只读的");
    QTest::newRow("no permission") << TakeFailure::ofFile(TakeFailureKind::fileError, EACCES, "/r/1.wav")
                                   << QStringLiteral("没有写入权限");
    QTest::newRow("not a WAV file") << TakeFailure::ofFile(TakeFailureKind::fileError,
                                                           record::WaveFileError::kInvalidFile, "/s/x.spool")
                                    << QStringLiteral("不是有效的 WAV 文件");
    // ELOOP stands for an errno the window has no words for; the expected text is built with
    // arg(ELOOP) so the row holds whatever number the platform gives it.
    QTest::newRow("an errno without words") << TakeFailure::ofFile(TakeFailureKind::fileError, ELOOP, "/r/1.wav")
                                            << QStringLiteral("文件操作失败（错误码 %1）").arg(ELOOP);
    // The errno is 0 here; the text must still name the saved file's path.
    QTest::newRow("saved file unreadable") << TakeFailure::ofFile(TakeFailureKind::savedFileUnreadable, 0, "/r/1.wav")
                                           << QStringLiteral("保存后的文件 /r/1.wav 无法打开");
    QTest::newRow("no free number") << TakeFailure::of(TakeFailureKind::noFreeNumber)
                                    << QStringLiteral("录音编号已经用完");
}

void FailureTextTest::everyFailureHasChineseWords()
{
    QFETCH(record::TakeFailure, failure);
    QFETCH(QString, expected);
    const QString text = app::failureText(failure);
    // Only a fragment is compared, so the rest of the sentence can change without breaking the
    // row; the full text is printed on failure.
    QVERIFY2(text.contains(expected), qPrintable(text));
    // The path and "WAV" are cut before the check, since paths such as /s/take-1-0.spool hold
    // Latin words that are not the window's own wording.
    const QString words =
        QString(text).remove(QString::fromStdString(failure.path.string())).remove(QStringLiteral("WAV"));
    QVERIFY2(!hasEnglishWord(words), qPrintable(text)); // the file's name aside
}

void FailureTextTest::everyPortErrorHasChineseWords()
{
    using audio::PortError;
    // Each listed PortError must give non-empty text with no English word; a value left off this
    // list is not checked.
    for (const PortError error :
         {PortError::noDevice, PortError::formatRefused, PortError::openRefused, PortError::serverGone,
          PortError::deviceLost, PortError::invalidBuffer, PortError::stillQueued, PortError::closed}) {
        const QString text = app::portErrorText(error);
        QVERIFY2(!text.isEmpty() && !hasEnglishWord(text), qPrintable(text));
    }
}

SG_QTEST_MAIN(FailureTextTest)

} // namespace failure_text_test

#include "FailureTextTest.moc"
