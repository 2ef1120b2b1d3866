#include "OrderRecords.h"

#include "CatalogueDb.h"
#include "DbFailure.h"
#include "LogCategories.h"
#include "RunDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace {

// The fields of a record in the outbox file, in the record's order.
constexpr const char* kFields[] = {"key", "date", "name", "model", "remarks", "unit"};

QString* field(OrderRecord& order, int index)
{
    QString* fields[] = {&order.key,   &order.date,    &order.name,
                         &order.model, &order.remarks, &order.unit};
    return fields[index];
}

} // namespace

OrderRecord OrderRecord::accepted(const QString& date, const QString& name, const QString& model,
                                  const QString& remarks, const QString& unit)
{
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), date, name, model, remarks, unit};
}

bool recordOrder(CatalogueDb& db, const OrderRecord& order)
{
    DbParams values = {DbParam::text(order.date), DbParam::text(order.name),
                       DbParam::text(order.model), DbParam::text(order.remarks),
                       DbParam::text(order.unit)};
    if (db.isServer())
        values.push_back(DbParam::text(order.key));
    return db.ExecuteStatement(CatalogueQueries::kRecordOrder, values);
}

OrderOutbox::OrderOutbox() : OrderOutbox(dataPath(QStringLiteral("order-outbox.json"))) {}

OrderOutbox::OrderOutbox(const QString& path) : m_path(path) {}

namespace {

const QLatin1String kCatalogueField("catalogue");
const QLatin1String kForFile("file");
// A row the server refused for good: why (the user's words), and when.
const QLatin1String kRefusedField("refused");
const QLatin1String kRefusedOnField("refusedOn");

// Orders written before the file catalogue kept a journal were all for a server.
bool isForServer(const QJsonValue& entry)
{
    return entry[kCatalogueField].toString() != kForFile;
}

bool isRefused(const QJsonValue& entry)
{
    return entry.toObject().contains(kRefusedField);
}

OrderRecord orderOf(const QJsonValue& entry)
{
    OrderRecord order;
    for (int i = 0; i < int(std::size(kFields)); ++i)
        *field(order, i) = entry[QLatin1String(kFields[i])].toString();
    return order;
}

// The outbox file, held by this copy of the program from read to write.
class OutboxFile
{
public:
    // setAside gets the new name of a file that was set aside as unreadable.
    explicit OutboxFile(const QString& path, QString* setAside = nullptr)
        : m_path(path), m_setAside(setAside), m_lock(path + QStringLiteral(".lock"))
    {
        // The user's data folder may not be there yet with a team's catalogue, which needs no
        // file of its own.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Another copy holds it only for a read and a write, or for a few local inserts.
        if (!m_lock.tryLock(kLockWaitMs))
            qCWarning(lcDb).noquote()
                << "cannot lock the order outbox" << m_path << "-" << lockError();
    }

    bool isLocked() const { return m_lock.isLocked(); }

    // The entries as the file holds them; none when it cannot be read at all. A file that does
    // not read as a list of orders is set aside under a name of its own, never overwritten.
    std::optional<QJsonArray> read()
    {
        QFile file(m_path);
        if (!file.exists())
            return QJsonArray();
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcDb).noquote()
                << "cannot read the order outbox" << m_path << "-" << file.errorString();
            return std::nullopt;
        }
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
        file.close();
        if (parse.error == QJsonParseError::NoError && document.isArray())
            return document.array();
        const QString aside =
            m_path + QStringLiteral(".unreadable-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString error = parse.error != QJsonParseError::NoError
                                  ? parse.errorString()
                                  : QStringLiteral("not a list");
        if (!QFile::rename(m_path, aside)) {
            qCWarning(lcDb).noquote() << "the order outbox" << m_path << "cannot be read:" << error
                                      << "- nor set aside; it is left as it is";
            return std::nullopt;
        }
        qCWarning(lcDb).noquote() << "the order outbox" << m_path << "cannot be read:" << error
                                  << "- it is kept as" << aside << "and a new one begun";
        if (m_setAside)
            *m_setAside = aside;
        return QJsonArray();
    }

    bool write(const QJsonArray& entries)
    {
        if (entries.isEmpty()) {
            QFile::remove(m_path);
            return !QFile::exists(m_path);
        }
        QSaveFile file(m_path);
        // A customer's name and address: for the user's eyes only.
        const bool written =
            file.open(QIODevice::WriteOnly) &&
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            file.write(QJsonDocument(entries).toJson()) >= 0 && file.commit();
        if (!written)
            qCWarning(lcDb).noquote()
                << "cannot write the order outbox" << m_path << "-" << file.errorString();
        return written;
    }

private:
    static constexpr int kLockWaitMs = 10000;

    QString lockError() const
    {
        switch (m_lock.error()) {
        case QLockFile::LockFailedError:
            return QStringLiteral("another copy of the program holds it");
        case QLockFile::PermissionError:
            return QStringLiteral("no permission to make its lock file");
        default:
            return QStringLiteral("its lock file cannot be made");
        }
    }

    QString m_path;
    QString* m_setAside;
    QLockFile m_lock;
};

} // namespace

QVector<OrderRecord> OrderOutbox::pending() const
{
    QVector<OrderRecord> orders;
    OutboxFile file(m_path, &m_setAsideFile);
    if (!file.isLocked())
        return orders;
    for (const QJsonValue& entry : file.read().value_or(QJsonArray())) {
        OrderRecord order = orderOf(entry);
        if (!order.key.isEmpty() && !isRefused(entry))
            orders.push_back(order);
    }
    return orders;
}

bool OrderOutbox::hasPendingFor(const CatalogueDb& db) const
{
    if (!QFile::exists(m_path))
        return false;
    OutboxFile file(m_path, &m_setAsideFile);
    if (!file.isLocked())
        return false;
    const QJsonArray entries = file.read().value_or(QJsonArray());
    return std::any_of(entries.begin(), entries.end(), [&](const QJsonValue& entry) {
        return isForServer(entry) == db.isServer() && !orderOf(entry).key.isEmpty() &&
               !isRefused(entry);
    });
}

bool OrderOutbox::keep(const OrderRecord& order, bool forServer)
{
    OutboxFile file(m_path, &m_setAsideFile);
    if (!file.isLocked())
        return false;
    std::optional<QJsonArray> entries = file.read();
    if (!entries)
        return false;
    for (const QJsonValue& entry : *entries) {
        if (orderOf(entry).key == order.key)
            return true;
    }
    QJsonObject entry;
    OrderRecord copy = order;
    for (int i = 0; i < int(std::size(kFields)); ++i)
        entry[QLatin1String(kFields[i])] = *field(copy, i);
    if (!forServer)
        entry[kCatalogueField] = kForFile;
    entries->append(entry);
    return file.write(*entries);
}

int OrderOutbox::deliver(CatalogueDb& db)
{
    return deliverWhere(db, QString(), nullptr, nullptr);
}

OrderOutbox::Delivery OrderOutbox::deliverOrder(CatalogueDb& db, const QString& key, QString* error)
{
    Delivery delivery = Delivery::Waiting;
    deliverWhere(db, key, &delivery, error);
    return delivery;
}

int OrderOutbox::deliverWhere(CatalogueDb& db, const QString& onlyKey, Delivery* keyDelivery,
                              QString* error)
{
    auto waiting = [&](const QJsonValue& entry) {
        const OrderRecord order = orderOf(entry);
        return !order.key.isEmpty() && isForServer(entry) == db.isServer() && !isRefused(entry) &&
               (onlyKey.isEmpty() || order.key == onlyKey);
    };
    // A server's rows are written without the lock, so a slow network never holds up another
    // copy keeping an order: a row written twice is written once by its key. A file has no
    // keys: its rows are written under the lock, and each only by the copy that removes it.
    const bool holdLock = !db.isServer();
    std::optional<OutboxFile> file(std::in_place, m_path, &m_setAsideFile);
    if (!file->isLocked())
        return 0;
    std::optional<QJsonArray> entries = file->read();
    if (!entries)
        return 0;
    QVector<OrderRecord> orders;
    for (const QJsonValue& entry : *entries) {
        if (waiting(entry))
            orders.push_back(orderOf(entry));
    }
    if (keyDelivery && orders.isEmpty())
        *keyDelivery = Delivery::Recorded; // someone else wrote it already
    if (orders.isEmpty())
        return 0;
    if (!holdLock)
        file.reset();

    QSet<QString> written;
    QHash<QString, QString> refused; // by key, why
    for (const OrderRecord& order : orders) {
        if (recordOrder(db, order)) {
            written.insert(order.key);
            continue;
        }
        // The layer has logged the server's words. One the server refuses for good would block
        // every row behind it; one that failed for a while waits with them for the next try.
        const DbFailure failure = db.lastFailure();
        if (!isLastingFailure(failure))
            break;
        qCWarning(lcDb).noquote().nospace()
            << "the order " << order.key << " (" << order.date << ", " << order.unit
            << ") is set aside in the outbox: the server refuses its history row for good; the "
               "next row goes on";
        refused.insert(order.key, failureReason(failure));
    }
    if (written.isEmpty() && refused.isEmpty())
        return 0;

    if (!holdLock) {
        file.emplace(m_path, &m_setAsideFile);
        entries = file->isLocked() ? file->read() : std::nullopt;
        if (!entries) {
            qCWarning(lcDb) << written.size()
                            << "orders are in the history but stay in the outbox; their keys "
                               "keep a second write from doubling them";
            return int(written.size());
        }
    }
    QJsonArray left;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (const QJsonValue& entry : *entries) {
        const QString key = orderOf(entry).key;
        if (written.contains(key))
            continue;
        if (refused.contains(key) && !isRefused(entry)) {
            QJsonObject setAside = entry.toObject();
            setAside[kRefusedField] = refused.value(key);
            setAside[kRefusedOnField] = today;
            left.append(setAside);
        } else {
            left.append(entry);
        }
    }
    file->write(left);
    if (keyDelivery && written.contains(onlyKey))
        *keyDelivery = Delivery::Recorded;
    if (keyDelivery && refused.contains(onlyKey)) {
        *keyDelivery = Delivery::SetAside;
        if (error)
            *error = refused.value(onlyKey);
    }
    if (onlyKey.isEmpty() && !written.isEmpty())
        qCInfo(lcDb) << written.size() << "orders from the outbox are in the history now";
    return int(written.size());
}
