#pragma once

#include "PostedOrder.h"
#include "SqliteStatement.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// The orders the server accepted, one row each in the SQLite table "orders" (texts in UTF-8).
class OrderStore
{
public:
    // An empty path keeps the orders in memory.
    explicit OrderStore(const QString& path);
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    bool add(const PostedOrder& form, const QByteArray& session);
    int count() const;

private:
    mutable std::mutex m_mutex;
    SqliteConnection m_db;
};

// The form fields stored, in the order the client sends them (the Submit constant aside).
inline constexpr const char* OrderFieldNames[] = {
    "OrderName", "Products",  "Remark", "RealName", "Sex",   "Company",  "Address",
    "ZipCode",   "Telephone", "Fax",    "Mobile",   "Email", "CheckCode"};
