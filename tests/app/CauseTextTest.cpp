// The window's Chinese words for every cause and its menu mend, from the
// cause's data alone (the same table as the terminal's English).
#include "app/CauseText.h"
#include "CauseWords.h"
#include "QtTestGroup.h"

#include <QObject>
#include <QTest>

Q_DECLARE_METATYPE(sg::monitor::Cause)

namespace cause_text_test {

class CauseTextTest : public QObject {
    Q_OBJECT
private slots:
    void wordsTheCauseAndItsMend_data();
    void wordsTheCauseAndItsMend();
};

void CauseTextTest::wordsTheCauseAndItsMend_data()
{
    QTest::addColumn<sg::monitor::Cause>("cause");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mend");
    for (const sg::test::CauseWords& c : sg::test::causeWords())
        QTest::newRow(c.name) << c.cause << QString::fromStdString(c.chinese) << QString::fromStdString(c.chineseMend);
}

void CauseTextTest::wordsTheCauseAndItsMend()
{
    QFETCH(sg::monitor::Cause, cause);
    QFETCH(QString, text);
    QFETCH(QString, mend);
    QCOMPARE(sg::app::causeText(cause), text);
    QCOMPARE(sg::app::mendText(cause), mend);
}

SG_QTEST_MAIN(CauseTextTest)

} // namespace cause_text_test

#include "CauseTextTest.moc"
