// At the window's start, the 按钮1 takes that a killed instance left in the
// user's spool folder become the next numbered recordings. A spool a running
// instance holds is left alone (its lock is held); one without a whole frame
// is removed quietly. Record.ini moves on to the last recovered number, so
// 按钮4 plays the newest take.
#include "app/ControlNames.h"
#include "app/Handlers.h"
#include "app/RecorderWindow.h"
#include "app/TakeCounter.h"
#include "platform/shell/Files.h"
#include "platform/shell/MessageBox.h"
#include "record/SpoolFolder.h"
#include "record/WaveFileError.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace sg::app {

namespace {

namespace fs = std::filesystem;

const std::string kWindowSpoolPrefix = "take-"; // NewSpoolPath's names

QString fromPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

void recoverLeftTakes(RecorderWindow& window)
{
    const fs::path folder = record::UserSpoolFolder();
    if (folder.empty())
        return;
    const int counter = std::max(0, readTakeCounter());
    int last = counter;
    const auto place = [&](const fs::path& recovered) {
        (void)shell::createDirectories(recordingsFolder());
        const fs::path placed =
            record::ClaimFirstFree(recovered, [&](int n) { return fs::path(takeFile(counter + n).toStdString()); });
        last = std::max(last, QFileInfo(fromPath(placed)).completeBaseName().toInt());
        return placed;
    };
    const std::vector<record::RecoveredSpool> found = record::RecoverSpoolFolder(folder, place, kWindowSpoolPrefix);
    if (found.empty())
        return;
    QStringList placed;
    QStringList failed;
    for (const record::RecoveredSpool& item : found) {
        if (item.error.empty())
            placed << fromPath(item.placed);
        else
            failed << QStringLiteral("%1（%2）").arg(fromPath(item.spool), QString::fromStdString(item.error));
    }
    if (last > counter && writeTakeCounter(last))
        window.state().takeCounter = last;
    QString text;
    if (!placed.isEmpty())
        text = QStringLiteral("上次录音没有正常结束，录下的声音已恢复为：\n%1").arg(placed.join(u'\n'));
    if (!failed.isEmpty()) {
        if (!text.isEmpty())
            text += u'\n';
        text += QStringLiteral("以下录音没能恢复，文件留在原处：\n%1").arg(failed.join(u'\n'));
    }
    shell::showMessageBox(text, control::kMessageTitle,
                          failed.isEmpty() ? shell::MessageIcon::information : shell::MessageIcon::warning);
}

} // namespace sg::app
