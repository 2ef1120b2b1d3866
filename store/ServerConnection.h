#pragma once

#include "DbFailure.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

// A finished statement's result, cleared when it goes.
struct ServerResultDeleter
{
    void operator()(pg_result* result) const;
};
using ServerResult = std::unique_ptr<pg_result, ServerResultDeleter>;

// One connection to a team's catalogue on a PostgreSQL server, through libpq.
//
// The connection string is the user's (a libpq conninfo or URI; passwords come from libpq's
// own .pgpass, PGPASSFILE or pg_service.conf). Connecting gives up after a few seconds for all
// the string's hosts together (at most half a minute, whatever the string says), a statement's
// answer after a few more: both are sent without blocking and waited for on the socket, so a
// server that takes them and never answers (its process stopped, a pooler hung) holds up
// nobody for long. Past the wait the statement is cancelled and the connection dropped. On the
// GUI thread the window keeps painting meanwhile; the user's input waits, and a statement
// asked for meanwhile (a timer's) is refused rather than sent on the waiting connection. A
// connection the server lost is made again by the next statement.
class ServerConnection
{
public:
    ServerConnection();
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // The tag this copy of the program gives its sessions (kCopyTagSetting), which the server's
    // change notifications carry: set before open.
    void setCopyTag(const QByteArray& tag) { m_copyTag = tag; }
    // Set by another thread, the flag ends any wait for the server within a tenth of a second:
    // the statement (or the connecting) is cancelled and the connection dropped, and the call
    // fails. For a check run aside that its window has given up.
    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // Connects; on failure *error says why (lastFailure() its kind), and the next run() tries
    // again.
    bool open(const QString& connectionString, QString* error);
    void close();
    bool isOpen() const { return m_connection != nullptr; }
    // The last statement (or the open) reached the server.
    bool isConnected() const;

    // Whether a statement may run once more on a new connection when the one it ran on turns
    // out lost (a server restarted since): one that reads, or writes what a second run cannot
    // double. Never within a change, which the lost connection took with it.
    enum class Rerun
    {
        Never,
        IfConnectionLost,
    };
    // Values in text form (UTF-8), null for NULL; the server infers their types from the
    // statement. A statement that fails gives no result and *error.
    ServerResult run(const char* sql, const std::vector<QByteArray>& values,
                     const std::vector<bool>& isNull, QString* error, Rerun rerun = Rerun::Never);
    // Runs a statement without values, for BEGIN, COMMIT and ROLLBACK.
    bool command(const char* sql, QString* error, Rerun rerun = Rerun::Never);
    // Why the last statement (or the open) failed; None when it did not.
    DbFailure lastFailure() const { return m_failure; }

    // Who and where, for the about page and the status line: "user@host:port/database". For a
    // server not reached, what the connection string gives of them (never its password).
    QString describe() const;

    static const int ConnectSeconds = 3;
    // However long a connection string asks to wait for the server (0 is for ever).
    static const int MaxConnectSeconds = 30;
    // The seconds connecting waits: the string's connect_timeout, within 1 to 30, else 3.
    static int connectSeconds(const QString& connectionString);
    // The server's statement time-out, which it applies itself.
    static const int StatementMilliseconds = 5000;
    // How long the program waits for an answer: the server's time-out, and time for the
    // answer to come.
    static const int AnswerMilliseconds = StatementMilliseconds + 2000;

private:
    // Connects within the connect bound, and within the deadline given.
    bool connect(const QDeadlineTimer& deadline, QString* error);
    bool reconnectIfLost(const QDeadlineTimer& deadline, QString* error);
    bool applySessionSettings(const QDeadlineTimer& deadline, QString* error);
    ServerResult runOnce(const char* sql, const std::vector<const char*>& values,
                         const QDeadlineTimer& deadline, QString* error);
    // Waits until the socket may be read (or written); false once the deadline has passed.
    bool waitForSocket(bool forWriting, const QDeadlineTimer& deadline);
    // The server did not answer in time: the statement is cancelled and the connection
    // dropped.
    void abandon(QString* error, const char* waitedFor, int milliseconds);

    pg_conn* m_connection = nullptr;
    QString m_connectionString;
    QByteArray m_copyTag;
    DbFailure m_failure = DbFailure::None;
    bool m_waiting = false; // a statement waits for the server
    const std::atomic<bool>* m_stop = nullptr;
    bool m_stopped = false; // the last wait ended on the stop flag
};
