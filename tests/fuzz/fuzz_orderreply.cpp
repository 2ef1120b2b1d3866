// The order server's answer page, whatever it holds, is classified by the first known text found
// in it, in the order the texts are looked for; only the last of them accepts the order.
#include "Gbk.h"
#include "OrderForm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<QByteArray>& knownTexts()
{
    static const std::vector<QByteArray> texts = {
        "Service Unavailable",
        toGbk(QString::fromUtf8("请正确填写邮政编码")),
        toGbk(QString::fromUtf8("请正确填写联系电话(11个字符以上)")),
        toGbk(QString::fromUtf8("电子信箱格式错误。")),
        toGbk(QString::fromUtf8("您输入的验证码和系统产生的不一致，请重新输入")),
        toGbk(QString::fromUtf8("防刷新机制启动：请不要在 5 秒内重复刷新！")),
        toGbk(QString::fromUtf8("订单提交成功！订单处理状态请登录会员中心查看！")),
    };
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<QByteArray>& texts = knownTexts();
    qsizetype expected = -1;
    for (size_t i = 0; i < texts.size() && expected < 0; ++i) {
        if (reply.contains(texts[i]))
            expected = qsizetype(i);
    }

    const OrderReplyMarker* marker = classifyOrderReply(reply);
    const bool right = expected < 0 ? marker == nullptr
                                    : marker && marker->marker == texts[size_t(expected)] &&
                                          !marker->status.isEmpty() && !marker->message.isEmpty();
    const bool accepted = expected == qsizetype(texts.size()) - 1;
    if (!right || isOrderAccepted(marker) != accepted) {
        std::fprintf(stderr, "expected marker %lld, got %s (accepted %d)\n",
                     static_cast<long long>(expected),
                     marker ? marker->marker.toHex().constData() : "none", isOrderAccepted(marker));
        std::abort();
    }
    return 0;
}
