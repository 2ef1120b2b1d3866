#include "ExportTarget.h"

#include "ShowMessage.h"

#include <QDir>
#include <QFileInfo>

bool mayReplaceFile(const QString& path)
{
    // A folder of that name is no file to replace: the write fails and says so.
    if (!QFileInfo(path).isFile())
        return true;
    return ShowMessage(QStringLiteral("导出 Excel 文件"),
                       QStringLiteral("“%1”已存在，要替换它吗？").arg(QFileInfo(path).fileName()),
                       QuestionIcon, ConfirmAndCancel, 390) == 1;
}

QString exportFailureText(const QString& path, const QString& libraryReason)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason;
    if (!folder.isDir())
        reason = QStringLiteral("文件夹不存在");
    else if (file.isDir())
        reason = QStringLiteral("已有同名的文件夹");
    else if (file.exists() && !file.isWritable())
        reason = QStringLiteral("文件只读");
    else if (!folder.isWritable())
        reason = QStringLiteral("文件夹只读");
    else
        reason = QStringLiteral("写入出错（%1）").arg(libraryReason.trimmed());
    return QStringLiteral("无法写入“%1”：%2，请另选位置。")
        .arg(QDir::toNativeSeparators(file.absoluteFilePath()), reason);
}
