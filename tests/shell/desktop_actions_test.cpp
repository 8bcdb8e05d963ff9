// The message box and the folder opener, through their test hooks; and the
// inert components.

#include "platform/shell/InertComponents.h"
#include "platform/shell/MessageBox.h"
#include "platform/shell/OpenFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg::shell {
namespace {

TEST(MessageBoxHook, CapturesTextTitleAndIconWithoutBlocking)
{
    std::vector<MessageBoxRequest> shown;
    const auto previous = setMessageBoxHook([&](const MessageBoxRequest& request) { shown.push_back(request); });
    showMessageBox("欢迎", "example.org");
    showMessageBox("cannot write", "error", MessageIcon::warning);
    setMessageBoxHook(previous);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "欢迎");
    EXPECT_EQ(shown[0].title, "example.org");
    EXPECT_EQ(shown[0].icon, MessageIcon::none);
    EXPECT_EQ(shown[1].icon, MessageIcon::warning);
}

// Without a hook a real box appears: application modal, owned by no window,
// its text also on standard error, and showMessageBox returns once it is closed.
TEST(MessageBoxHook, RealBoxIsApplicationModalWithoutOwner)
{
    testing::internal::CaptureStderr();
    QString seenText;
    QString seenTitle;
    Qt::WindowModality modality = Qt::NonModal;
    bool owned = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenText = box->text();
        seenTitle = box->windowTitle();
        modality = box->windowModality();
        owned = box->parentWidget() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    showMessageBox("没有保存", "title");
    const std::string said = testing::internal::GetCapturedStderr(); // Qt's platform notes may follow
    EXPECT_EQ(said.rfind("songguo-mic: 没有保存\n", 0), 0u) << said;
    EXPECT_EQ(seenText, "没有保存");
    EXPECT_EQ(seenTitle, "title");
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_FALSE(owned);
}

TEST(OpenFolderHook, ReceivesTheFolder)
{
    QStringList opened;
    const auto previous = setOpenFolderHook([&](const QString& folder) {
        opened << folder;
        return true;
    });
    EXPECT_TRUE(openFolder("/home/u/Desktop/Record"));
    setOpenFolderHook(previous);
    EXPECT_EQ(opened, QStringList{"/home/u/Desktop/Record"});
}

TEST(InertComponents, CarryTheirNames)
{
    QObject window;
    SysVolume volume("系统音量1", &window);
    AudioConvert convert("音频转换1", &window);
    EXPECT_EQ(volume.objectName(), "系统音量1");
    EXPECT_EQ(convert.objectName(), "音频转换1");
    EXPECT_EQ(window.findChild<QObject*>("音频转换1"), &convert);
}

} // namespace
} // namespace sg::shell
