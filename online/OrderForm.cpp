#include "OrderForm.h"

#include "Gbk.h"

#include <vector>

const QString kInitialRemarks = QStringLiteral("数量：\r\n误差：\r\n颜色：\r\n备注：");

namespace {

// The checks of the form, in order (used by failedOrderCheck).
const OrderCheck kChecks[] = {
    {QStringLiteral("请正确填写‘产品型号’！"), 270, 0},
    {QStringLiteral("请正确填写‘联系人’！"), 260, 0},
    {QStringLiteral("请正确填写‘单位名称’！"), 270, 0},
    {QStringLiteral("请正确填写‘详细地址’！"), 270, 0},
    {QStringLiteral("请正确填写‘邮政编码’！"), 270, 0},
    {QStringLiteral("请正确填写‘联系电话’！"), 270, 0},
    {QStringLiteral("请正确填写‘传真号码’！"), 270, 0},
    {QStringLiteral("请正确填写‘手机号码’！"), 270, 0},
    {QStringLiteral("请正确填写‘电子邮箱’！"), 270, 0},
    {QStringLiteral("请补充注明‘数量’、‘误差’、‘颜色’及特殊要求等’！"), 0, 170},
    {QStringLiteral("请正确填写‘验证码’，如果看不清请点击图片重换一张！"), 0, 160},
    {QStringLiteral("联系电话长度有误，至少11位数字！"), 0, 0},
    {QStringLiteral("传真号码长度有误，至少11位数字！"), 0, 0},
    {QStringLiteral("邮政编码位数不正确！"), 270, 0},
    {QStringLiteral("手机号码有误，至少11位数字！"), 0, 0},
    {QStringLiteral("验证码由右图的6位组成，请确定位数是否正确！"), 0, 160},
    {QStringLiteral("‘产品型号’过长，请只填写型号，其余写入备注！"), 0, 0},
};

// A team's history keeps the model in a field its server indexes, and an index entry holds at
// most about 2,700 bytes: a longer model would be accepted by the maker and then refused by
// the history. Checked at the form, in UTF-8 as the server stores it, rather than indexing a
// prefix on the server: real models are a few dozen characters, and every server, also one
// set up before, then takes every order the form lets through. The catalogue file has no
// such limit, and there a model of any length goes out whole as before.
constexpr qsizetype kLongestModelBytes = 2000;

// The texts the server's answer pages carry, in the order they are looked for.
const std::vector<OrderReplyMarker>& replyMarkers()
{
    static const std::vector<OrderReplyMarker> markers = {
        {"Service Unavailable", QStringLiteral("暂时无法和服务器通讯，请稍候再试。"),
         QStringLiteral("Error!"), QStringLiteral("暂时无法和服务器通讯，请稍候再试或者致信 "), 0},
        {toGbk(QStringLiteral("请正确填写邮政编码")), QStringLiteral("邮政编码不正确。"),
         QStringLiteral("Error!"), QStringLiteral("请正确填写‘邮政编码’！"), 270},
        {toGbk(QStringLiteral("请正确填写联系电话(11个字符以上)")),
         QStringLiteral("电话号码不正确。"), QStringLiteral("Error!"),
         QStringLiteral("请正确填写联系电话至少11个数字！"), 0},
        {toGbk(QStringLiteral("电子信箱格式错误。")), QStringLiteral("电话信箱格式错误。"),
         QStringLiteral("Error!"), QStringLiteral("电子信箱格式错误！"), 0},
        {toGbk(QStringLiteral("您输入的验证码和系统产生的不一致，请重新输入")),
         QStringLiteral("验证码有误，如果看不清请点击图片重换一张！"), QStringLiteral("Error!"),
         QStringLiteral("验证码有误！"), 0},
        {toGbk(QStringLiteral("防刷新机制启动：请不要在 5 秒内重复刷新！")),
         QStringLiteral("与服务器数据交换过于频繁，请5秒后再重试"), QStringLiteral("Error!"),
         QStringLiteral("数据交换过于频繁，请5秒后再试。"), 0},
        {toGbk(QStringLiteral("订单提交成功！订单处理状态请登录会员中心查看！")),
         QStringLiteral("感谢您的支持，此次在线下单提交成功。"), QStringLiteral("Thank you!"),
         QStringLiteral("定单提交成功，我们将为您及时处理。"), 0},
    };
    return markers;
}

// A value as the form carries it. The characters that would end the value or
// change its meaning for the server ("%", "&", "+") are percent-encoded, so
// that a company called "A&B" arrives whole; all else goes as its GBK bytes,
// and a character GBK lacks as a numeric reference, as a browser sends it.
QByteArray formValue(const QString& text)
{
    QByteArray bytes = toGbkWithReferences(text);
    bytes.replace('%', "%25");
    bytes.replace('&', "%26");
    bytes.replace('+', "%2B");
    return bytes;
}

} // namespace

const OrderCheck* failedOrderCheck(const OrderForm& form, bool teamHistory)
{
    const bool failures[] = {
        form.model.isEmpty(),
        form.contact.isEmpty(),
        form.company.isEmpty(),
        form.address.isEmpty(),
        form.zipCode.isEmpty(),
        form.telephone.isEmpty(),
        form.fax.isEmpty(),
        form.mobile.isEmpty(),
        form.email.isEmpty(),
        form.remarks == kInitialRemarks,
        form.captcha.isEmpty(),
        gbkLength(form.telephone) < 11,
        gbkLength(form.fax) < 11,
        gbkLength(form.zipCode) != 6,
        gbkLength(form.mobile) < 11,
        gbkLength(form.captcha) < 6,
        teamHistory && form.model.toUtf8().size() > kLongestModelBytes,
    };
    for (size_t i = 0; i < std::size(failures); ++i) {
        if (failures[i])
            return &kChecks[i];
    }
    return nullptr;
}

QByteArray orderFormBody(const OrderForm& form)
{
    QByteArray model = formValue(form.model);
    model.replace(' ', "%20");
    QString remarks = form.remarks;
    remarks.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    remarks.replace(QLatin1Char('%'), QChar(0xFF05)); // full-width ％

    QByteArray body = "OrderName=" + formValue(form.orderType);
    body += "&Products=" + model;
    body += "&Remark=" + formValue(remarks);
    body += "&RealName=" + formValue(form.contact);
    body += "&Sex=" + formValue(form.sex);
    body += "&Company=" + formValue(form.company);
    body += "&Address=" + formValue(form.address);
    body += "&ZipCode=" + formValue(form.zipCode);
    body += "&Telephone=" + formValue(form.telephone);
    body += "&Fax=" + formValue(form.fax);
    body += "&Mobile=" + formValue(form.mobile);
    body += "&Email=" + formValue(form.email);
    body += "&CheckCode=" + formValue(form.captcha);
    body += "&Submit=%C1%A2%BC%B4%B6%A9%B9%BA%D2%D4%C9%CF%B2%FA%C6%";
    return body;
}

const OrderReplyMarker* classifyOrderReply(const QByteArray& reply)
{
    if (reply.isEmpty())
        return nullptr;
    for (const OrderReplyMarker& marker : replyMarkers()) {
        if (reply.contains(marker.marker))
            return &marker;
    }
    return nullptr;
}

bool isOrderAccepted(const OrderReplyMarker* marker)
{
    return marker == &replyMarkers().back();
}

QString orderDateText(const QDate& date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}
