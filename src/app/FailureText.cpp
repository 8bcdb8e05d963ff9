#include "app/FailureText.h"

#include "app/PathText.h"
#include "record/WaveFileError.h"

#include <cerrno>

namespace sg::app {

QString portErrorText(audio::PortError error)
{
    using audio::PortError;
    switch (error) {
    case PortError::ok: return QStringLiteral("正常");
    case PortError::noDevice: return QStringLiteral("没有找到录音设备");
    case PortError::formatRefused: return QStringLiteral("录音设备不支持这种录音格式");
    case PortError::openRefused: return QStringLiteral("录音设备无法打开");
    case PortError::serverGone: return QStringLiteral("无法连接音频服务器");
    case PortError::deviceLost: return QStringLiteral("录音设备已断开");
    case PortError::invalidBuffer: return QStringLiteral("录音缓冲区无效");
    case PortError::stillQueued: return QStringLiteral("录音缓冲区仍在使用中");
    case PortError::closed: return QStringLiteral("录音设备已关闭");
    }
    return QStringLiteral("录音设备出错");
}

QString systemErrorText(int code)
{
    switch (code) {
    case ENOSPC: return QStringLiteral("磁盘已满");
    case EDQUOT: return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限");
    case EROFS: return QStringLiteral("磁盘是只读的");
    case ENOENT: return QStringLiteral("文件夹不存在");
    case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR: return QStringLiteral("同名的文件夹已存在");
    case EEXIST: return QStringLiteral("同名的文件已存在");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case EFBIG: return QStringLiteral("文件太大");
    case EIO: return QStringLiteral("磁盘读写出错");
    case EXDEV: return QStringLiteral("不能跨磁盘移动文件");
    case ENOMEM: return QStringLiteral("内存不足");
    case record::WaveFileError::kInvalidFile: return QStringLiteral("不是有效的 WAV 文件");
    }
    return QStringLiteral("文件操作失败（错误码 %1）").arg(code);
}

QString failureText(const record::TakeFailure& failure)
{
    using record::TakeFailureKind;
    switch (failure.kind) {
    case TakeFailureKind::none: return {};
    case TakeFailureKind::unsupportedFormat: return QStringLiteral("不支持这种录音格式");
    case TakeFailureKind::port: return portErrorText(failure.port);
    case TakeFailureKind::spoolNotCreated:
        return QStringLiteral("无法创建暂存文件 %1：%2").arg(fromPath(failure.path), systemErrorText(failure.code));
    case TakeFailureKind::memory:
        if (failure.frames == 0)
            return QStringLiteral("内存不足，无法合并录音");
        return QStringLiteral("录音时内存不足，有 %1 帧声音没能保留").arg(failure.frames);
    case TakeFailureKind::nameTaken: return QStringLiteral("文件 %1 已存在").arg(fromPath(failure.path));
    case TakeFailureKind::fileError: return systemErrorText(failure.code);
    case TakeFailureKind::savedFileUnreadable:
        return QStringLiteral("保存后的文件 %1 无法打开").arg(fromPath(failure.path));
    case TakeFailureKind::noFreeNumber: return QStringLiteral("录音编号已经用完");
    }
    return QStringLiteral("录音出错");
}

} // namespace sg::app
