#include "ReplyPages.h"

#include "Gbk.h"

#include <QString>

namespace {

// The sentence of each verdict; the client classifies replies by these exact texts.
QString verdictText(OrderVerdict verdict)
{
    switch (verdict) {
    case OrderVerdict::BadZipCode:
        return QStringLiteral("请正确填写邮政编码");
    case OrderVerdict::BadTelephone:
        return QStringLiteral("请正确填写联系电话(11个字符以上)");
    case OrderVerdict::BadEmail:
        return QStringLiteral("电子信箱格式错误。");
    case OrderVerdict::WrongCheckCode:
        return QStringLiteral("您输入的验证码和系统产生的不一致，请重新输入");
    case OrderVerdict::TooSoon:
        return QStringLiteral("防刷新机制启动：请不要在 5 秒内重复刷新！");
    case OrderVerdict::NotStored:
        return QStringLiteral("定单未能保存，请稍后再试。");
    case OrderVerdict::Accepted:
        break;
    }
    return QStringLiteral("订单提交成功！订单处理状态请登录会员中心查看！");
}

QByteArray htmlPage(const QString& title, const QString& content)
{
    const QString page =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=gb2312\"><title>%1</title></head>"
                       "<body>%2</body></html>")
            .arg(title, content);
    return toGbk(page);
}

} // namespace

QByteArray unavailablePage()
{
    return htmlPage(QStringLiteral("Service Unavailable"),
                    QStringLiteral("<h1>Service Unavailable</h1>"));
}

QByteArray orderReplyPage(OrderVerdict verdict)
{
    const QString text = verdictText(verdict);
    // A rejection sends the customer back to the form, as the maker's pages do.
    const QString content =
        verdict == OrderVerdict::Accepted
            ? QStringLiteral("<p>%1</p>").arg(text)
            : QStringLiteral("<script language=\"javascript\">alert(\"%1\");history.back();"
                             "</script><p>%1</p>")
                  .arg(text);
    return htmlPage(QStringLiteral("在线订购"), content);
}
