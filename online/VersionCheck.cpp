#include "VersionCheck.h"

#include "Gbk.h"
#include "HttpRequest.h"
#include "LogCategories.h"
#include "Numbers.h"
#include "Settings.h"
#include "ShowMessage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <cmath>

namespace {

constexpr double kTolerance = 1e-7;

// Whether the reply's status line says the request was served.
bool answeredOk(const QByteArray& headers)
{
    const QList<QByteArray> statusLine = headers.left(headers.indexOf('\r')).split(' ');
    bool number = false;
    const int status = statusLine.value(1).toInt(&number);
    return number && status < 400;
}

} // namespace

float serverVersion(const QByteArray& reply)
{
    // The file is written in the program's own encoding, so its digits may be full-width ones.
    double number = 0;
    return parseRealStrict(fromGbk(reply), &number) ? float(number) : 0.0f;
}

void CheckForUpdate(QLabel* statusLine)
{
    statusLine->setText(QStringLiteral(" 正在检测新版本，请稍候……"));
    QCoreApplication::processEvents();

    const HttpReply answer =
        HttpRequest({.url = settings().OrderServerBase.toUtf8() + "/old/ver/qvcap.ini"});
    const QByteArray& reply = answer.body;
    const QByteArray& headers = answer.headers;
    const float server = serverVersion(reply);
    const float diff = float(double(server) - double(ProgramVersion));
    // A missing or refused reply the HTTP layer has logged already.
    if (std::fabs(server) <= kTolerance && !reply.isEmpty() && answeredOk(headers))
        qCWarning(lcHttp) << "the server's version file holds no version number:"
                          << fromGbk(reply).left(64);

    if (std::fabs(server) <= kTolerance) {
        ShowMessage(QStringLiteral("无法连接服务器"),
                    QStringLiteral("不能正常连接至服务器，请检测网络或稍后再试。"), ErrorIcon,
                    ConfirmOnly, 390);
    } else if (diff > kTolerance) {
        statusLine->setText(QStringLiteral(" 发现新版本。"));
        if (ShowMessage(QStringLiteral("发现新版本"),
                        QStringLiteral("已有更新版本，是否现在查看并更新？"), QuestionIcon,
                        ConfirmAndCancel) == 1)
            QDesktopServices::openUrl(QUrl(settings().updatePage));
    } else if (diff >= -kTolerance) {
        statusLine->setText(QStringLiteral(" 您使用的是最新版本。"));
        ShowMessage(QStringLiteral("未发现新版本"),
                    QStringLiteral("你使用的是最新版本，不需要更新！"), ErrorIcon, ConfirmOnly);
    } else {
        statusLine->setText(QStringLiteral(" 你使用的是超前新版本"));
        ShowMessage(QStringLiteral("版本置前"),
                    QStringLiteral("你当前使用的版本比服务器版本新，作者还未更新服务器升级信息。"),
                    ErrorIcon, ConfirmOnly, std::nullopt, 160);
    }
}
