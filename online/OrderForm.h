#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The order as the order page's boxes hold it; multi-line texts with "\r\n".
struct OrderForm
{
    QString orderType, model, remarks, contact, sex, company, address, zipCode, telephone, fax,
        mobile, email, captcha;
};

// The initial text of the quantity and remarks box.
extern const QString kInitialRemarks;

// A check of the form before it is sent: the message and its size (0 = automatic).
struct OrderCheck
{
    QString text;
    int width;
    int height;
};

// The first check the form fails, in the order the page checks them; nullptr when it passes.
// With a team's history the model must also fit the server's index of it.
const OrderCheck* failedOrderCheck(const OrderForm& form, bool teamHistory = false);

// The request body of the order post, in GBK.
QByteArray orderFormBody(const OrderForm& form);

// What the server's answer page says, by the first marker text found in it.
struct OrderReplyMarker
{
    QByteArray marker; // GBK
    QString status;    // for the page's status line
    QString title;
    QString message; // the maker's mail address follows where it ends with a blank
    int width;
};
// The marker of the reply; nullptr for an empty reply or one without any marker.
const OrderReplyMarker* classifyOrderReply(const QByteArray& reply);
// The marker that means the order was accepted.
bool isOrderAccepted(const OrderReplyMarker* marker);

// An order's date as the history keeps it: 2011年2月15日.
QString orderDateText(const QDate& date);
