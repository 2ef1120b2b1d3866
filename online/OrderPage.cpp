#include "OrderPage.h"

#include "CatalogueDb.h"
#include "CustomerProfile.h"
#include "EditModes.h"
#include "Gbk.h"
#include "HttpRequest.h"
#include "LogCategories.h"
#include "OrderForm.h"
#include "OutboxCourier.h"
#include "Pictures.h"
#include "Settings.h"
#include "Shell.h"
#include "ShowMessage.h"
#include "ui_OrderPage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

namespace {

const QString kOrderNotRecorded =
    QStringLiteral("感谢您的支持，此次在线下单提交成功，但本地订单记录保存失败。");
const QString kOrderKeptForServer =
    QStringLiteral("感谢您的支持，此次在线下单提交成功；订单记录暂存本机，服务器恢复后自动写入。");
// The team's server refuses the history row for good (%1: why); the outbox keeps it aside.
const QString kOrderRefusedByServer =
    QStringLiteral("感谢您的支持，此次在线下单提交成功，但此订单无法记入团队的历史订单：%1。"
                   "订单记录已另存于本机。");
const QString kOutboxSetAside =
    QStringLiteral(" 本机暂存订单的文件无法读取，已另存为 %1，新的订单照常保存。");
// A certificate that does not pass fails again later: the settings or the server must change.
const QString kServerNotTrusted = QStringLiteral(
    "无法验证订单服务器的证书，未能建立安全连接，请检查设置中的 CaFile 或联系管理员。");

// How soon a history row that found the catalogue busy tries again.
constexpr std::chrono::milliseconds kRecordRetry{100};

QByteArray serverAddress(const char* path)
{
    return settings().OrderServerBase.toUtf8() + path;
}

} // namespace

OrderPage::OrderPage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::OrderPage>()), m_shell(shell)
{
    ui->setupUi(this);
    // What the customer pastes or the profile holds is sent and kept whole.
    keepLongTexts(this);
    QFont title = ui->lab13->font();
    title.setPixelSize(16);
    title.setBold(true);
    ui->lab13->setFont(title);
    ui->HyperLinker29->setTarget(QUrl(settings().quickOrderPage));
    ui->HyperLinker32->setTarget(QUrl(settings().orderListPage));
    ui->EditBox10->setPlainText(
        QString(kInitialRemarks).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ui->PicBOX3->setBackgroundColor(Qt::white);

    connect(ui->btn2, &QAbstractButton::clicked, this, &OrderPage::SubmitOrder);
    connect(ui->HyperLinker30, &LinkLabel::clicked, this, &OrderPage::FetchCaptcha);
    connect(ui->HyperLinker31, &LinkLabel::clicked, this, &OrderPage::ClearSavedProfile);

    m_recordRetry.setInterval(kRecordRetry);
    connect(&m_recordRetry, &QTimer::timeout, this, &OrderPage::recordAcceptedOrders);
}

OrderPage::~OrderPage()
{
    // The catalogue may have come free since the last try.
    if (!m_unrecorded.empty())
        recordAcceptedOrders();
    // The server has these orders; the outbox keeps those it could take for the next start,
    // the log what the others' history rows would have held.
    for (const UnrecordedOrder& waiting : m_unrecorded) {
        const OrderRecord& row = waiting.row;
        if (waiting.journaled)
            qCWarning(lcDb) << "an accepted order waits in the outbox for the next start, the "
                               "catalogue being busy until the end:"
                            << row.model << row.unit;
        else
            qCWarning(lcDb).nospace()
                << "an accepted order was not recorded in the history, the "
                   "catalogue being busy until the end: date "
                << row.date << ", name " << row.name << ", model " << row.model << ", remarks "
                << row.remarks << ", unit " << row.unit;
    }
}

void OrderPage::resetOrderType()
{
    ui->ComboBox8->setCurrentIndex(0);
}

void OrderPage::OpenOrderPage()
{
    const QStringList values = readCustomerProfile(customerProfilePath());
    QLineEdit* boxes[] = {ui->EditBox17, ui->EditBox16, ui->EditBox15, ui->EditBox14,
                          ui->EditBox13, ui->EditBox7,  ui->EditBox8,  ui->EditBox9};
    for (int i = 0; i < int(std::size(boxes)); ++i)
        boxes[i]->setText(values.value(i));
    FetchCaptcha();
}

void OrderPage::setProductModel(const QString& text)
{
    ui->EditBox12->setText(text);
}

void OrderPage::FetchCaptcha()
{
    const HttpReply reply = HttpRequest({.url = serverAddress("/Inc/CheckCode/CheckCode.Asp")});
    const QByteArray& picture = reply.body;
    ui->PicBOX3->setPicture(QPixmap::fromImage(decodePicture(picture)));
    if (reply.tlsFailed) { // the HTTP layer has logged why
        ui->Label14->setText(kServerNotTrusted);
        ShowMessage(QStringLiteral("Error"), kServerNotTrusted, ErrorIcon, ConfirmOnly);
    } else if (picture.isEmpty() || picture.contains("Service Unavailable")) {
        ui->Label14->setText(
            QStringLiteral("暂时无法与服务器连接，可能网络繁忙请稍候再试，或致信 ") +
            settings().makerMail);
        ShowMessage(QStringLiteral("Error"), QStringLiteral("暂时无法与服务器连接，请稍候再试。"),
                    ErrorIcon, ConfirmOnly);
    }
}

QString OrderPage::remarksText() const
{
    // The box keeps "\n"; the order, its checks and the history use "\r\n" line breaks.
    return ui->EditBox10->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

OrderForm OrderPage::form() const
{
    OrderForm form;
    form.orderType = ui->ComboBox8->currentText();
    form.model = ui->EditBox12->text();
    form.remarks = remarksText();
    form.contact = ui->EditBox17->text();
    form.sex = ui->RadioBox1->isChecked() ? QStringLiteral("先生") : QStringLiteral("女士");
    form.company = ui->EditBox16->text();
    form.address = ui->EditBox15->text();
    form.zipCode = ui->EditBox14->text();
    form.telephone = ui->EditBox13->text();
    form.fax = ui->EditBox7->text();
    form.mobile = ui->EditBox8->text();
    form.email = ui->EditBox9->text();
    form.captcha = ui->EditBox11->text();
    return form;
}

void OrderPage::saveProfile() const
{
    writeCustomerProfile(customerProfilePath(),
                         {ui->EditBox17->text(), ui->EditBox16->text(), ui->EditBox15->text(),
                          ui->EditBox14->text(), ui->EditBox13->text(), ui->EditBox7->text(),
                          ui->EditBox8->text(), ui->EditBox9->text()});
}

void OrderPage::SubmitOrder()
{
    // The wait for the server runs the window's events: a click meanwhile would post the order
    // again.
    if (m_posting)
        return;
    const OrderForm order = form();
    if (ui->CheckBox1->isChecked())
        saveProfile(); // also when a check below fails
    if (const OrderCheck* failed = failedOrderCheck(order, m_shell.catalogue().isServer())) {
        ShowMessage(QStringLiteral("Error!"), failed->text, ErrorIcon, ConfirmOnly,
                    sizeOrAutomatic(failed->width), sizeOrAutomatic(failed->height));
        return;
    }

    ui->Label14->setText(QStringLiteral("正在提交数据，请稍候片刻，速度取决于您连网的速度……"));
    m_posting = true;
    const HttpReply answer = HttpRequest({.url = serverAddress("/ProductBuySave.Asp"),
                                          .verb = "POST",
                                          .body = orderFormBody(order)});
    const QByteArray& reply = answer.body;
    const int status = answer.status;
    const bool tlsFailed = answer.tlsFailed;
    const OrderReplyMarker* marker = classifyOrderReply(reply);
    if (marker && isOrderAccepted(marker)) {
        ui->Label14->setText(marker->status);
        // The server has the order, so its local record must not be skipped: it waits for a
        // start-up fill that may still hold the catalogue, and for any other holder after it.
        m_shell.waitForCatalogue();
        QString remarks = order.remarks;
        remarks.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        const OrderRecord row =
            OrderRecord::accepted(orderDateText(QDate::currentDate()), order.contact, order.model,
                                  remarks, order.company);
        // The journal first: a crash or a quit before the history row is written loses nothing.
        OrderOutbox outbox;
        const bool journaled = outbox.keep(row, m_shell.catalogue().isServer());
        if (!outbox.setAsideFile().isEmpty()) // the outbox has logged why
            m_shell.statusLine()->setText(
                kOutboxSetAside.arg(QFileInfo(outbox.setAsideFile()).fileName()));
        m_unrecorded.push_back({row, journaled});
        recordAcceptedOrders();
    }
    // A close that waited for this answer may go ahead now: the order is recorded or queued.
    m_posting = false;
    emit postFinished();

    if (!marker) {
        // No message, as before; but the customer must see whether the order went out.
        const QString start = fromGbk(reply.left(64));
        if (status >= 400) {
            qCWarning(lcHttp).nospace() << "the order server refused the order with HTTP status "
                                        << status << ": " << start;
            ui->Label14->setText(
                QStringLiteral("服务器拒绝了此次定单（HTTP 状态 %1），请检查所填内容或稍候再试。")
                    .arg(status));
        } else if (reply.isEmpty()) { // the HTTP layer has logged why
            ui->Label14->setText(tlsFailed ? kServerNotTrusted
                                           : QStringLiteral("暂时无法和服务器通讯，请稍候再试。"));
        } else {
            qCWarning(lcHttp).nospace() << "the order server's reply is none the program knows, "
                                           "HTTP status "
                                        << status << ": " << start;
            ui->Label14->setText(
                QStringLiteral("无法识别服务器的答复，请点击‘查看定单’确认此次定单是否已送达。"));
        }
        return;
    }
    if (!isOrderAccepted(marker))
        ui->Label14->setText(marker->status);
    QString message = marker->message;
    if (message.endsWith(QLatin1Char(' ')))
        message += settings().makerMail;
    ShowMessage(marker->title, message, ErrorIcon, ConfirmOnly, sizeOrAutomatic(marker->width));
}

void OrderPage::recordAcceptedOrders()
{
    // Never a blocking take: a holder on this thread, waiting in an event loop of its own
    // below this call, could then never let go.
    CatalogueDb& db = m_shell.catalogue();
    std::unique_lock user(db, std::try_to_lock);
    if (!user) {
        if (!m_recordRetry.isActive()) {
            qCWarning(lcDb) << "the catalogue is busy: the accepted order's history row waits "
                               "until it is free";
            m_recordRetry.start();
        }
        return;
    }
    m_recordRetry.stop();
    OrderOutbox outbox;
    while (!m_unrecorded.empty()) {
        const UnrecordedOrder waiting = m_unrecorded.front();
        m_unrecorded.pop_front();
        const OrderRecord& row = waiting.row;
        // Journaled: written from the outbox, which lets it go once it is in the history, or
        // keeps it aside when the server refuses it for good.
        QString refusal;
        const OrderOutbox::Delivery delivery =
            waiting.journaled      ? outbox.deliverOrder(db, row.key, &refusal)
            : recordOrder(db, row) ? OrderOutbox::Delivery::Recorded
                                   : OrderOutbox::Delivery::Waiting;
        if (delivery == OrderOutbox::Delivery::Recorded)
            continue;
        if (delivery == OrderOutbox::Delivery::SetAside) { // the outbox has logged why
            ui->Label14->setText(kOrderRefusedByServer.arg(refusal));
            continue;
        }
        if (waiting.journaled && db.isServer()) {
            qCWarning(lcDb) << "the accepted order's history row waits in the outbox for the "
                               "server:"
                            << row.model << row.unit;
            ui->Label14->setText(kOrderKeptForServer);
            continue;
        }
        // The server has the order either way; the customer must know the history lacks it
        // for now (a read-only or missing catalogue; the outbox keeps it to try again).
        qCWarning(lcDb) << "the accepted order's history row could not be written:" << row.model
                        << row.unit;
        ui->Label14->setText(kOrderNotRecorded);
    }
    user.unlock();
    // Orders that waited from before, off this thread: a server gone quiet never freezes it.
    OutboxCourier::deliverInBackground(db, this);
}

void OrderPage::ClearSavedProfile()
{
    QFile profile(customerProfilePath());
    const bool removed = profile.remove();
    // No file is the usual case; one that stays is worth a trace.
    if (!removed && profile.exists())
        qCWarning(lcExport).nospace() << "cannot remove " << profile.fileName() << ": "
                                      << qUtf8Printable(profile.errorString());
    ui->Label14->setText(
        removed ? QStringLiteral("信息清除成功，如果不保存信息，请反选‘保存基本信息’选项。")
                : QStringLiteral("没有可清除信息。"));
}
