// At the window's start, the 按钮1 takes that a killed instance left in any
// spool place become the next numbered recordings (record/TakeFiles: the
// same recovery `record` runs). A spool a running instance holds is left
// alone (its lock is held); one without a whole frame is removed quietly.
// Record.ini moves on to the last recovered number, so 按钮4 plays the
// newest take.
#include "app/ControlNames.h"
#include "app/FailureText.h"
#include "app/Handlers.h"
#include "app/PathText.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "platform/shell/MessageBox.h"
#include "record/TakeFiles.h"

#include <QCoreApplication>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct TakeRecoveryWords {
    Q_DECLARE_TR_FUNCTIONS(TakeRecovery)
};

} // namespace

void recoverLeftTakes(RecorderWindow& window)
{
    const int counter = readTakeCounter();
    int last = counter;
    const std::vector<record::RecoveredSpool> found = record::RecoverNumberedTakes(toPath(recordingsFolder()), last);
    if (found.empty())
        return;
    QStringList placed;
    QStringList failed;
    for (const record::RecoveredSpool& item : found) {
        if (!item.failure.failed())
            placed << fromPath(item.placed);
        else
            failed << TakeRecoveryWords::tr("%1（%2）").arg(fromPath(item.spool), failureText(item.failure));
    }
    if (last != counter && writeTakeCounter(last))
        window.state().takeCounter = last;
    QString text;
    if (!placed.isEmpty())
        text = TakeRecoveryWords::tr("上次录音没有正常结束，录下的声音已恢复为：\n%1").arg(placed.join(u'\n'));
    if (!failed.isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += TakeRecoveryWords::tr("以下录音没能恢复，文件留在原处：\n%1").arg(failed.join(u'\n'));
    }
    shell::showMessageBox(text, control::messageTitle(),
                          failed.isEmpty() ? shell::MessageIcon::information : shell::MessageIcon::warning);
}

} // namespace sg::app
