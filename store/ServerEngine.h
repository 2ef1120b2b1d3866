#pragma once

#include "CatalogueEngine.h"
#include "ServerConnection.h"

#include <optional>

// A team's catalogue on a PostgreSQL server: one connection, reset and asked again when it is
// lost, every value bound.
class ServerEngine : public CatalogueEngine
{
public:
    // Connects and checks that the server holds a catalogue. When the server cannot be reached,
    // false; every later statement tries to connect again.
    // copyTag goes into every session (ServerConnection::setCopyTag).
    bool open(const QString& connectionString, const QByteArray& copyTag, QString* error);
    // Where the catalogue is ("user@host:port/database").
    QString describe() const { return m_connection.describe(); }
    bool isConnected() const { return m_connection.isConnected(); }
    void setStopFlag(const std::atomic<bool>* stop) { m_connection.setStopFlag(stop); }
    // Whether the server keeps the keys of adds (its tables are from before, else): asked once.
    bool keepsAddKeys();

    QByteArray textOf(const CatalogueQueries::Statement& statement) const override;
    bool query(const QByteArray& sql, const DbParams& params, QueryResult* result,
               QString* error) override;
    bool execute(const QByteArray& sql, const DbParams& params, Changes expected, bool repeatable,
                 QString* error) override;
    bool change(ChangeStep step, QString* error) override;
    DbFailure lastFailure() const override { return m_failure; }

private:
    ServerConnection m_connection;
    DbFailure m_failure = DbFailure::None;
    std::optional<bool> m_keepsAddKeys;
};
