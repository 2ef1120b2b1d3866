#pragma once

#include "CatalogueEngine.h"
#include "CatalogueQueries.h"
#include "CellTable.h"
#include "DbParam.h"
#include "FileEngine.h"
#include "SqliteStatement.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

class ServerEngine;

// The catalogue file: one connection (conn1) and one scrollable recordset (RS1)
// that holds a whole result in memory from the moment it opens. The statements run on the
// engine in use, the file (FileEngine) or a team's server (ServerEngine); the recordset is the
// same for both.
//
// One user at a time: a sequence of opening, reading and closing a query is
// never interleaved with another. The start-up fill holds the lock from before
// its worker starts until its rows are in the list, and the GUI thread's
// actions use try_lock to refuse work until then. A semaphore rather than a
// mutex, because the worker's hold is taken on one thread and released on
// another. CatalogueDb meets the standard Lockable requirements.
class CatalogueDb
{
public:
    CatalogueDb();
    ~CatalogueDb();
    CatalogueDb(const CatalogueDb&) = delete;
    CatalogueDb& operator=(const CatalogueDb&) = delete;

    // Opens an existing catalogue; never creates a file. Fails for a missing
    // file, a file that is not a catalogue, and for a non-empty password, which
    // the unencrypted catalogue cannot honour.
    bool OpenCatalogue(const QString& path, const QString& password);
    // A team's catalogue on a PostgreSQL server instead (a libpq connection string). When the
    // server cannot be reached, false; every later statement tries to connect again.
    bool OpenServer(const QString& connectionString);
    bool isServer() const { return m_server != nullptr; }
    // The server catalogue was reached by the last statement (or the open).
    bool serverReachable() const;
    // Where the server catalogue is ("user@host:port/database"), empty for the file.
    QString serverName() const;
    // What the last Open was given: the file's path or the server's connection string. Another
    // CatalogueDb opened on it works beside this one, as on another thread.
    QString source() const { return m_source; }
    // Which copy of the program this is, on a team's server: the tag its sessions carry into
    // the change notifications (CatalogueWatcher), so that it can pass over its own changes. A
    // connection of the same copy (the outbox's) takes the same tag, before OpenServer.
    QByteArray copyTag() const { return m_copyTag; }
    void setCopyTag(const QByteArray& tag) { m_copyTag = tag; }
    // A flag another thread sets to end this catalogue's waits for a team's server at once
    // (ServerConnection::setStopFlag); set before OpenServer. A file's reads are not waited on.
    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    void BindRecordset();
    bool OpenQuery(const QString& select, const DbParams& params = {});
    // A statement of the pages: the text for the engine in use.
    bool OpenQuery(const CatalogueQueries::Statement& select, const DbParams& params = {});
    int RecordCount() const;
    // The open result's fields, by the names the engine gives them.
    QStringList FieldNames() const { return RS1.columns; }
    bool AtEnd() const;
    bool MoveFirst();
    bool MoveNext();
    bool ReadText(const DbField& field, QString& value) const;
    bool ReadReal(const DbField& field, double& value) const;
    bool ReadInteger(const DbField& field, int& value) const;
    // Keys beyond 32 bits: a whole number of 64 bits, read exactly also where it is stored as
    // its digits.
    bool ReadInteger(const DbField& field, qint64& value) const;
    void CloseQuery();
    // What a counted loop over the open result gives when it reads the fields of every record
    // with ReadText, ReadReal or the 64-bit ReadInteger (by the kind asked for each): one row
    // per record, a read that fails repeating the value of the record before (an empty text or 0
    // in the first), as the loop's variables would. The result's cells move over where they
    // can, and the result is closed.
    struct FieldRead
    {
        DbField field;
        CellTable::Kind kind;
    };
    CellTable TakeRows(const std::vector<FieldRead>& fields);
    // What a statement must do to report success.
    using Changes = CatalogueEngine::Changes;
    bool ExecuteStatement(const QString& statement, const DbParams& params = {},
                          Changes expected = Changes::Any);
    bool ExecuteStatement(const CatalogueQueries::Statement& statement, const DbParams& params = {},
                          Changes expected = Changes::Any);
    int QueryCount(const QString& select, const DbParams& params = {});
    int QueryCount(const CatalogueQueries::Statement& select, const DbParams& params = {});

    // A change of several statements, all or nothing. While it runs, other copies of the
    // program wait to write (the file) or to write the same rows (the server).
    bool BeginChange();
    bool CommitChange();
    void RollbackChange();

    bool isOpen() const { return m_file.isOpen() || m_server != nullptr; }
    // Whether the team's server keeps the keys of adds (its tables are from before, else): asked
    // once per server.
    bool serverKeepsAddKeys();
    // Why the last statement on a team's server (or its open) failed: the user is told so,
    // never shown an empty result. None after one that did not fail, and on the file.
    DbFailure lastFailure() const { return m_engine->lastFailure(); }
    // The connection itself, for readers that step through their own statements (the
    // application check); only while holding the catalogue.
    const SqliteConnection& connection() const { return m_file.connection(); }

    void lock() { m_user.acquire(); }
    bool try_lock() { return m_user.try_acquire(); }
    void unlock() { m_user.release(); }

private:
    struct Recordset
    {
        bool bound = false;
        bool open = false;
        QStringList columns;
        QHash<QString, int> columnIndex; // names as the query spells them
        CellTable cells;
        // Per column, the kinds of cell it holds (a bit for each): what TakeRows must convert.
        std::vector<unsigned> kindsSeen;
        int position = 0;
    };

    CellTable::Cell currentCell(const DbField& field) const;
    bool openQuery(const QByteArray& sql, const DbParams& params);
    bool execute(const QByteArray& sql, const DbParams& params, Changes expected, bool repeatable);
    // A step of a change on the engine in use; a failure is logged.
    bool changeStep(CatalogueEngine::ChangeStep step);
    void publish(QueryResult result);

    FileEngine m_file;
    std::unique_ptr<ServerEngine> m_server;
    CatalogueEngine* m_engine = &m_file; // the one in use
    // What the last Open was given: the file's path or the server's connection string.
    QString m_source;
    QByteArray m_copyTag;
    const std::atomic<bool>* m_stop = nullptr;
    Recordset RS1;
    std::binary_semaphore m_user{1};
};

// The catalogue for one action of the GUI thread, or no lock while another user holds it; a
// refusal is logged with the action it stopped.
std::unique_lock<CatalogueDb> tryTakeCatalogue(CatalogueDb& db, const char* action);
