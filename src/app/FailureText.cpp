/*
 * Holds the window's Chinese words for failures that the recording engine and the audio layer hand
 * back as data. failureText switches on the take failure's kind. It passes port failures to
 * portErrorText and errno codes to systemErrorText, and adds the file path through fromPath where
 * the kind concerns a file. Each switch ends with a generic text for values that none of its cases
 * cover.
 */
#include "app/FailureText.h"

#include "app/PathText.h"
#include "record/WaveFileError.h"

#include <QCoreApplication>

#include <cerrno>

namespace sg::app {

namespace {

// The words of this file, in the user's language (translations/).
struct FailureTextWords {
    // Gives tr() the translation context "FailureText", so translation files must use that context
    // for these strings.
    Q_DECLARE_TR_FUNCTIONS(FailureText)
};

} // namespace

QString portErrorText(audio::PortError error)
{
    using audio::PortError;
    // Every enumerator returns inside the switch; the line after it catches a value outside the
    // enum.
    switch (error) {
    case PortError::ok: return FailureTextWords::tr("正常");
    case PortError::noDevice: return FailureTextWords::tr("没有找到录音设备");
    case PortError::formatRefused: return FailureTextWords::tr("录音设备不支持这种录音格式");
    case PortError::openRefused: return FailureTextWords::tr("录音设备无法打开");
    case PortError::serverGone: return FailureTextWords::tr("无法连接音频服务器");
    case PortError::deviceLost: return FailureTextWords::tr("录音设备已断开");
    case PortError::invalidBuffer: return FailureTextWords::tr("录音缓冲区无效");
    case PortError::stillQueued: return FailureTextWords::tr("录音缓冲区仍在使用中");
    case PortError::closed: return FailureTextWords::tr("录音设备已关闭");
    }
    return FailureTextWords::tr("录音设备出错");
}

QString systemErrorText(int code)
{
    switch (code) {
    case ENOSPC: return FailureTextWords::tr("磁盘已满");
    case EDQUOT: return FailureTextWords::tr("超出了磁盘配额");
    // Both permission errors read the same to the user.
    case EACCES:
    case EPERM: return FailureTextWords::tr("没有写入权限");
    case EROFS: return FailureTextWords::tr("磁盘是只读的");
    case ENOENT: return FailureTextWords::tr("文件夹不存在");
    case ENOTDIR: return FailureTextWords::tr("路径中有一项不是文件夹");
    case EISDIR: return FailureTextWords::tr("同名的文件夹已存在");
    case EEXIST: return FailureTextWords::tr("同名的文件已存在");
    case ENAMETOOLONG: return FailureTextWords::tr("文件名太长");
    case EFBIG: return FailureTextWords::tr("文件太大");
    case EIO: return FailureTextWords::tr("磁盘读写出错");
    case EXDEV: return FailureTextWords::tr("不能跨磁盘移动文件");
    case ENOMEM: return FailureTextWords::tr("内存不足");
    // This case sits beside the errno labels, so its value must differ from each errno listed; a
    // duplicate case value does not compile.
    case record::WaveFileError::kInvalidFile: return FailureTextWords::tr("不是有效的 WAV 文件");
    }
    // A code not listed shows its number, so the user still has something to report.
    return FailureTextWords::tr("文件操作失败（错误码 %1）").arg(code);
}

QString failureText(const record::TakeFailure& failure)
{
    using record::TakeFailureKind;
    switch (failure.kind) {
    // No failure gives an empty text.
    case TakeFailureKind::none: return {};
    case TakeFailureKind::unsupportedFormat: return FailureTextWords::tr("不支持这种录音格式");
    case TakeFailureKind::port: return portErrorText(failure.port);
    case TakeFailureKind::spoolNotCreated:
        // The spool path, then why creating it failed, decoded from the errno in `code`.
        return FailureTextWords::tr("无法创建暂存文件 %1：%2")
            .arg(fromPath(failure.path), systemErrorText(failure.code));
    case TakeFailureKind::memory:
        // Zero frames marks a failure while merging; otherwise the count of frames lost during
        // recording is shown, e.g. "4800".
        if (failure.frames == 0)
            return FailureTextWords::tr("内存不足，无法合并录音");
        return FailureTextWords::tr("录音时内存不足，有 %1 帧声音没能保留").arg(failure.frames);
    case TakeFailureKind::nameTaken: return FailureTextWords::tr("文件 %1 已存在").arg(fromPath(failure.path));
    case TakeFailureKind::fileError: return systemErrorText(failure.code);
    case TakeFailureKind::savedFileUnreadable:
        return FailureTextWords::tr("保存后的文件 %1 无法打开").arg(fromPath(failure.path));
    case TakeFailureKind::noFreeNumber: return FailureTextWords::tr("录音编号已经用完");
    }
    return FailureTextWords::tr("录音出错");
}

} // namespace sg::app
