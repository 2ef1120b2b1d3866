#include "Gbk.h"
#include "OrderForm.h"

#include <QTest>

namespace {

OrderForm validForm()
{
    OrderForm form;
    form.orderType = QStringLiteral("正式定单");
    form.model = "CAK45 10uF";
    form.remarks = QStringLiteral("数量：100\r\n误差：\r\n颜色：\r\n备注：");
    form.contact = QStringLiteral("张三");
    form.sex = QStringLiteral("先生");
    form.company = QStringLiteral("星日电子");
    form.address = QStringLiteral("银川市");
    form.zipCode = "750001";
    form.telephone = "09511234567";
    form.fax = "09517654321";
    form.mobile = "13900000000";
    form.email = "a@b.cn";
    form.captcha = "ABC123";
    return form;
}

using Change = void (*)(OrderForm&);

} // namespace

Q_DECLARE_METATYPE(Change)

class TestOrderForm : public QObject
{
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void modelLength_data();
    void modelLength();
    void body();
    void bodyKeepsFieldsWhole();
    void markers_data();
    void markers();
    void dateText();
};

void TestOrderForm::checks_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("text"); // empty: the form passes
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    auto row = [](const char* name, Change change, const char* text, int width, int height) {
        QTest::addRow("%s", name) << change << QString::fromUtf8(text) << width << height;
    };
    row(
        "valid form", [](OrderForm&) {}, "", 0, 0);
    row(
        "everything empty", [](OrderForm& f) { f = OrderForm{}; }, "请正确填写‘产品型号’！", 270,
        0);
    row(
        "no contact", [](OrderForm& f) { f.contact.clear(); }, "请正确填写‘联系人’！", 260, 0);
    row(
        "no company", [](OrderForm& f) { f.company.clear(); }, "请正确填写‘单位名称’！", 270, 0);
    row(
        "no address", [](OrderForm& f) { f.address.clear(); }, "请正确填写‘详细地址’！", 270, 0);
    row(
        "no zip code", [](OrderForm& f) { f.zipCode.clear(); }, "请正确填写‘邮政编码’！", 270, 0);
    row(
        "no telephone", [](OrderForm& f) { f.telephone.clear(); }, "请正确填写‘联系电话’！", 270,
        0);
    row(
        "no fax", [](OrderForm& f) { f.fax.clear(); }, "请正确填写‘传真号码’！", 270, 0);
    row(
        "no mobile", [](OrderForm& f) { f.mobile.clear(); }, "请正确填写‘手机号码’！", 270, 0);
    row(
        "no e-mail", [](OrderForm& f) { f.email.clear(); }, "请正确填写‘电子邮箱’！", 270, 0);
    row(
        "remarks as given", [](OrderForm& f) { f.remarks = kInitialRemarks; },
        "请补充注明‘数量’、‘误差’、‘颜色’及特殊要求等’！", 0, 170);
    row(
        "one character after the remarks", [](OrderForm& f) { f.remarks = kInitialRemarks + "x"; },
        "", 0, 0);
    row(
        "no captcha", [](OrderForm& f) { f.captcha.clear(); },
        "请正确填写‘验证码’，如果看不清请点击图片重换一张！", 0, 160);
    row(
        "telephone of 10 characters", [](OrderForm& f) { f.telephone = "0951123456"; },
        "联系电话长度有误，至少11位数字！", 0, 0);
    row(
        "telephone of 11 letters", [](OrderForm& f) { f.telephone = "abcdefghijk"; }, "", 0, 0);
    row(
        "fax of 10 characters", [](OrderForm& f) { f.fax = "0951765432"; },
        "传真号码长度有误，至少11位数字！", 0, 0);
    row(
        "zip code of 7 digits", [](OrderForm& f) { f.zipCode = "7500011"; }, "邮政编码位数不正确！",
        270, 0);
    row(
        "zip code of 3 Chinese characters",
        [](OrderForm& f) { f.zipCode = QStringLiteral("七五零"); }, "", 0, 0);
    row(
        "mobile of 10 characters", [](OrderForm& f) { f.mobile = "1390000000"; },
        "手机号码有误，至少11位数字！", 0, 0);
    row(
        "captcha of 5 characters", [](OrderForm& f) { f.captcha = "ABC12"; },
        "验证码由右图的6位组成，请确定位数是否正确！", 0, 160);
    row(
        "captcha of 7 characters", [](OrderForm& f) { f.captcha = "ABC1234"; }, "", 0, 0);
    row(
        "a blank is filled", [](OrderForm& f) { f.contact = " "; }, "", 0, 0);
}

void TestOrderForm::modelLength_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("teamHistory");
    QTest::addColumn<bool>("refused");

    // A team's server indexes the history's model: an entry holds about 2,700 bytes.
    QTest::addRow("longer than a team's history can index")
        << QString(3302, QLatin1Char('C')) << true << true;
    QTest::addRow("2000 bytes for a team's history")
        << QString(2000, QLatin1Char('C')) << true << false;
    QTest::addRow("667 Chinese characters for a team's history")
        << QString(667, QChar(0x94BD)) << true << true;
    // The catalogue file keeps a model of any length.
    QTest::addRow("a hundred thousand characters in the file's history")
        << QString(100000, QLatin1Char('C')) << false << false;
}

void TestOrderForm::modelLength()
{
    QFETCH(QString, model);
    QFETCH(bool, teamHistory);
    QFETCH(bool, refused);
    OrderForm form = validForm();
    form.model = model;
    const OrderCheck* failed = failedOrderCheck(form, teamHistory);
    QCOMPARE(failed != nullptr, refused);
    if (failed)
        QCOMPARE(failed->text, "‘产品型号’过长，请只填写型号，其余写入备注！");
}

void TestOrderForm::checks()
{
    QFETCH(Change, change);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    OrderForm form = validForm();
    change(form);
    const OrderCheck* failed = failedOrderCheck(form);
    if (text.isEmpty()) {
        QVERIFY2(!failed, failed ? qPrintable(failed->text) : "");
        return;
    }
    QVERIFY(failed);
    QCOMPARE(failed->text, text);
    QCOMPARE(failed->width, width);
    QCOMPARE(failed->height, height);
}

void TestOrderForm::body()
{
    OrderForm form = validForm();
    form.model = "CAK45 10uF 16V";
    form.remarks = QStringLiteral("数量：100\r\n误差：±10%");
    form.sex = QStringLiteral("女士");
    const QByteArray expected =
        "OrderName=" + toGbk(QStringLiteral("正式定单")) + "&Products=CAK45%2010uF%2016V" +
        "&Remark=" + toGbk(QStringLiteral("数量：100<br>误差：±10％")) +
        "&RealName=" + toGbk(QStringLiteral("张三")) + "&Sex=" + toGbk(QStringLiteral("女士")) +
        "&Company=" + toGbk(QStringLiteral("星日电子")) +
        "&Address=" + toGbk(QStringLiteral("银川市")) +
        "&ZipCode=750001&Telephone=09511234567&Fax=09517654321&Mobile=13900000000"
        "&Email=a@b.cn&CheckCode=ABC123"
        "&Submit=%C1%A2%BC%B4%B6%A9%B9%BA%D2%D4%C9%CF%B2%FA%C6%";
    QCOMPARE(orderFormBody(form), expected);
}

void TestOrderForm::bodyKeepsFieldsWhole()
{
    OrderForm form = validForm();
    form.company = "A&B+C 100%";
    form.model = "50% off";
    const QByteArray body = orderFormBody(form);
    QVERIFY(body.contains("&Company=A%26B%2BC 100%25&Address="));
    QVERIFY(body.contains("&Products=50%25%20off&Remark="));
}

void TestOrderForm::markers_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("status"); // empty: no marker
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accepted");
    const QString page = QStringLiteral("<html><body><p>%1</p></body></html>");
    QTest::addRow("service unavailable")
        << page.arg("Service Unavailable") << QStringLiteral("暂时无法和服务器通讯，请稍候再试。")
        << "Error!" << false;
    QTest::addRow("zip code") << page.arg(QStringLiteral("请正确填写邮政编码"))
                              << QStringLiteral("邮政编码不正确。") << "Error!" << false;
    QTest::addRow("telephone") << page.arg(QStringLiteral("请正确填写联系电话(11个字符以上)"))
                               << QStringLiteral("电话号码不正确。") << "Error!" << false;
    QTest::addRow("e-mail") << page.arg(QStringLiteral("电子信箱格式错误。"))
                            << QStringLiteral("电话信箱格式错误。") << "Error!" << false;
    QTest::addRow("captcha") << page.arg(
                                    QStringLiteral("您输入的验证码和系统产生的不一致，请重新输入"))
                             << QStringLiteral("验证码有误，如果看不清请点击图片重换一张！")
                             << "Error!" << false;
    QTest::addRow("too soon") << page.arg(
                                     QStringLiteral("防刷新机制启动：请不要在 5 秒内重复刷新！"))
                              << QStringLiteral("与服务器数据交换过于频繁，请5秒后再重试")
                              << "Error!" << false;
    QTest::addRow("accepted") << page.arg(QStringLiteral(
                                     "订单提交成功！订单处理状态请登录会员中心查看！"))
                              << QStringLiteral("感谢您的支持，此次在线下单提交成功。")
                              << "Thank you!" << true;
    QTest::addRow("captcha and success: the captcha decides")
        << page.arg(QStringLiteral("订单提交成功！订单处理状态请登录会员中心查看！"
                                   "您输入的验证码和系统产生的不一致，请重新输入"))
        << QStringLiteral("验证码有误，如果看不清请点击图片重换一张！") << "Error!" << false;
    QTest::addRow("no marker") << page.arg("hello") << ""
                               << "" << false;
    QTest::addRow("empty reply") << ""
                                 << ""
                                 << "" << false;
}

void TestOrderForm::markers()
{
    QFETCH(QString, reply);
    QFETCH(QString, status);
    QFETCH(QString, title);
    QFETCH(bool, accepted);
    const OrderReplyMarker* marker = classifyOrderReply(toGbk(reply));
    if (status.isEmpty()) {
        QVERIFY(!marker);
        return;
    }
    QVERIFY(marker);
    QCOMPARE(marker->status, status);
    QCOMPARE(marker->title, title);
    QCOMPARE(isOrderAccepted(marker), accepted);
}

void TestOrderForm::dateText()
{
    QCOMPARE(orderDateText(QDate(2011, 2, 15)), QStringLiteral("2011年2月15日"));
    QCOMPARE(orderDateText(QDate(2026, 12, 6)), QStringLiteral("2026年12月6日"));
}

QTEST_GUILESS_MAIN(TestOrderForm)
#include "tst_orderform.moc"
