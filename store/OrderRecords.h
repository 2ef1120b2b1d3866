#pragma once

#include <QString>
#include <QVector>

class CatalogueDb;

// The history row of an order the maker's server accepted, with the key the program made for
// it when it was accepted.
struct OrderRecord
{
    QString key;
    QString date; // as the history shows it
    QString name;
    QString model;
    QString remarks;
    QString unit;

    // A new record, with a key of its own.
    static OrderRecord accepted(const QString& date, const QString& name, const QString& model,
                                const QString& remarks, const QString& unit);
    bool operator==(const OrderRecord&) const = default;
};

// Writes the row into the order history (the caller holds the catalogue). On a team's server
// the key makes a second write of the same order write nothing.
bool recordOrder(CatalogueDb& db, const OrderRecord& order);

// The journal of accepted orders: each is kept here before its history row is written, and
// leaves only once the row is in the history, so an order the maker accepted is never only in
// memory. Rows for a team's server wait here while it is away (their keys make a second write
// harmless); a row the server refuses for good (a right, a value it cannot hold) is set aside
// in the file with its reason, never tried again, and blocks no other. A file of the user's,
// shared by every copy of the program under a lock.
class OrderOutbox
{
public:
    // The outbox in the user's data folder.
    OrderOutbox();
    explicit OrderOutbox(const QString& path);

    QVector<OrderRecord> pending() const;
    // Whether an order waits for a catalogue of this kind (a server or a file).
    bool hasPendingFor(const CatalogueDb& db) const;
    // False when the file cannot be written; the order then lives only in the log.
    bool keep(const OrderRecord& order, bool forServer = true);
    // Writes the waiting rows for db's kind of catalogue in order (the caller holds db), and
    // stops at the first that fails for a while (the connection is likely gone); one the
    // server refuses for good is set aside and the next written. The number written.
    int deliver(CatalogueDb& db);
    enum class Delivery
    {
        Recorded, // in the history now, or written by another copy already
        Waiting,  // waits for the catalogue in the outbox
        SetAside, // refused for good: *error says why, for the user
    };
    // Writes the one order's row, if it still waits.
    Delivery deliverOrder(CatalogueDb& db, const QString& key, QString* error = nullptr);
    // Whether the last read found the file unreadable and set it aside: its new name, else
    // empty.
    QString setAsideFile() const { return m_setAsideFile; }

private:
    int deliverWhere(CatalogueDb& db, const QString& onlyKey, Delivery* keyDelivery,
                     QString* error);

    mutable QString m_setAsideFile;

    QString m_path;
};
