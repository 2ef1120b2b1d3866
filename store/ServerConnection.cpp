#include "ServerConnection.h"

#include "LogCategories.h"
#include "ServerSchema.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>

void ServerResultDeleter::operator()(pg_result* result) const
{
    PQclear(result);
}

namespace {

QString connectionError(const PGconn* connection)
{
    return connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed()
                      : QStringLiteral("out of memory");
}

// The server's notices and warnings go to the program's log, not to standard error; a
// warning as a warning.
void logNotice(void*, const PGresult* notice)
{
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    const QString message =
        QStringLiteral("server: ") + QString::fromUtf8(PQresultErrorMessage(notice)).trimmed();
    if (severity && qstrcmp(severity, "WARNING") == 0)
        qCWarning(lcDb).noquote() << message;
    else
        qCInfo(lcDb).noquote() << message;
}

// How often the window paints while the GUI thread waits for the server.
constexpr qint64 kPaintMilliseconds = 20;
// How often a wait looks at its stop flag.
constexpr qint64 kStopLookMilliseconds = 100;

QDeadlineTimer earlier(const QDeadlineTimer& one, const QDeadlineTimer& other)
{
    return other.deadlineNSecs() < one.deadlineNSecs() ? other : one;
}

using ConninfoOptions = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The value of one keyword in a list of libpq's options; none when it is not given.
std::optional<QString> conninfoValue(PQconninfoOption* options, const char* keyword)
{
    std::optional<QString> value;
    for (const PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (qstrcmp(option->keyword, keyword) == 0 && option->val)
            value = QString::fromUtf8(option->val);
    }
    return value;
}

// The options a connection string gives; null when libpq cannot read it.
ConninfoOptions parseConninfo(const QString& connectionString)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    PQfreemem(error);
    return {options, &PQconninfoFree};
}

// Whether the connection may only be made over TLS (sslmode require, verify-ca, verify-full).
bool requiresTls(PGconn* connection)
{
    const ConninfoOptions options(PQconninfo(connection), &PQconninfoFree);
    const QString mode = conninfoValue(options.get(), "sslmode").value_or(QString());
    return mode.startsWith(QLatin1Char('r')) || mode.startsWith(QLatin1Char('v'));
}

// The kind of a failed connection. The server's refusal gives its SQLSTATE in the verbose
// message ("FATAL:  28P01: …"); otherwise the step it failed at tells: the TLS handshake that
// the string requires, or a password that was asked for and not found.
DbFailure connectFailure(PGconn* connection, ConnStatusType stage, const QString& message)
{
    static const QRegularExpression kSqlState(QStringLiteral(":  ([0-9A-Z]{5}): "));
    const QRegularExpressionMatch refusal = kSqlState.match(message);
    if (refusal.hasMatch())
        return failureOfSqlState(refusal.captured(1).toLatin1());
    if (stage == CONNECTION_SSL_STARTUP && requiresTls(connection))
        return DbFailure::Secure;
    if (PQconnectionNeedsPassword(connection))
        return DbFailure::Password;
    return DbFailure::Unreachable;
}

// A socket's folder says less than "local".
QString shownHost(const QString& host)
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) ? QStringLiteral("local") : host;
}

// "user@host:port/database" of what the connection string gives, read by libpq.
QString describeConnectionString(const QString& connectionString)
{
    const auto options = parseConninfo(connectionString);
    if (!options)
        return {};
    const auto given = [&options](const char* keyword) {
        return conninfoValue(options.get(), keyword).value_or(QString());
    };
    const QString user = given("user");
    const QString host = given("host").isEmpty() ? given("hostaddr") : given("host");
    const QString port = given("port");
    const QString database = given("dbname");
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + shownHost(host) +
           (port.isEmpty() ? QString() : QLatin1Char(':') + port) +
           (database.isEmpty() ? QString() : QLatin1Char('/') + database);
}

} // namespace

ServerConnection::ServerConnection() = default;

ServerConnection::~ServerConnection()
{
    close();
}

int ServerConnection::connectSeconds(const QString& connectionString)
{
    const auto options = parseConninfo(connectionString);
    bool number = false;
    const int given = conninfoValue(options.get(), "connect_timeout")
                          .value_or(QString())
                          .trimmed()
                          .toInt(&number);
    const int seconds = number ? given : ConnectSeconds;
    // 0 would wait for ever.
    return seconds <= 0 || seconds > MaxConnectSeconds ? MaxConnectSeconds : seconds;
}

bool ServerConnection::open(const QString& connectionString, QString* error)
{
    close();
    m_connectionString = connectionString; // kept on failure: the next statement tries again
    m_failure = DbFailure::None;
    if (m_waiting) {
        *error = QStringLiteral("another statement waits for the server on this connection");
        m_failure = DbFailure::Busy;
        return false;
    }
    m_waiting = true;
    const auto waited = qScopeGuard([this] { m_waiting = false; });
    return connect(QDeadlineTimer(QDeadlineTimer::Forever), error);
}

bool ServerConnection::connect(const QDeadlineTimer& deadline, QString* error)
{
    close();
    const QByteArray given = m_connectionString.toUtf8();
    const int connectMilliseconds = connectSeconds(m_connectionString) * 1000;
    const QByteArray connectTimeout = QByteArray::number(connectSeconds(m_connectionString));
    const QByteArray options = "-c statement_timeout=" + QByteArray::number(StatementMilliseconds);
    // Ours first: the user's string, expanded in place of dbname, overrides them; the connect
    // time-out, bounded, and the encoding come after it, since every text the program sends
    // and reads is UTF-8. The statement time-out is set again once connected, so that no
    // options= of the user's can remove it.
    const char* keywords[] = {"options",          "application_name",
                              "keepalives_idle",  "keepalives_interval",
                              "keepalives_count", "tcp_user_timeout",
                              "dbname",           "connect_timeout",
                              "client_encoding",  nullptr};
    const char* values[] = {
        options.constData(),        "corvatin", "5",    "2", "2", "5000", given.constData(),
        connectTimeout.constData(), "UTF8",     nullptr};
    m_connection = PQconnectStartParams(keywords, values, 1);
    if (!m_connection || PQstatus(m_connection) == CONNECTION_BAD) {
        *error = connectionError(m_connection);
        m_failure = DbFailure::Unreachable;
        close();
        return false;
    }
    PQsetNoticeReceiver(m_connection, logNotice, nullptr);
    // A refusal's SQLSTATE then comes in its message, the only place libpq gives it while
    // connecting.
    PQsetErrorVerbosity(m_connection, PQERRORS_VERBOSE);
    // libpq's own connect_timeout is for each host in turn; this one is for all of them.
    const QDeadlineTimer connecting = earlier(QDeadlineTimer(connectMilliseconds), deadline);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    ConnStatusType stage = PQstatus(m_connection);
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        if (!waitForSocket(polling == PGRES_POLLING_WRITING, connecting)) {
            abandon(error, "the connection", connectMilliseconds);
            return false;
        }
        stage = PQstatus(m_connection);
        polling = PQconnectPoll(m_connection);
    }
    if (polling == PGRES_POLLING_FAILED) {
        *error = connectionError(m_connection);
        m_failure = connectFailure(m_connection, stage, *error);
        close();
        return false;
    }
    PQsetErrorVerbosity(m_connection, PQERRORS_DEFAULT);
    if (!applySessionSettings(earlier(QDeadlineTimer(AnswerMilliseconds), deadline), error)) {
        close();
        return false;
    }
    return true;
}

bool ServerConnection::applySessionSettings(const QDeadlineTimer& deadline, QString* error)
{
    const QByteArray timeout = QByteArray::number(StatementMilliseconds);
    return runOnce("select set_config('statement_timeout', $1, false), set_config($2, $3, false)",
                   {timeout.constData(), kCopyTagSetting, m_copyTag.constData()}, deadline,
                   error) != nullptr;
}

void ServerConnection::close()
{
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}

bool ServerConnection::reconnectIfLost(const QDeadlineTimer& deadline, QString* error)
{
    if (m_connection && PQstatus(m_connection) == CONNECTION_OK)
        return true;
    if (m_connectionString.isNull()) {
        *error = QStringLiteral("no server catalogue is open");
        m_failure = DbFailure::Unreachable;
        return false;
    }
    return connect(deadline, error);
}

ServerResult ServerConnection::run(const char* sql, const std::vector<QByteArray>& values,
                                   const std::vector<bool>& isNull, QString* error, Rerun rerun)
{
    std::vector<const char*> pointers(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        pointers[i] = isNull[i] ? nullptr : values[i].constData();
    m_failure = DbFailure::None;
    // Reached while this connection waits for the server: from the window's events, which run
    // meanwhile. The connection is not free; whoever asked is told it is busy.
    if (m_waiting) {
        *error = QStringLiteral("another statement waits for the server on this connection");
        m_failure = DbFailure::Busy;
        return {};
    }
    m_waiting = true;
    const auto waited = qScopeGuard([this] { m_waiting = false; });
    // One bound for the whole statement: connecting where needed, the answer, and the one more
    // try on a new connection.
    const bool connected = isConnected();
    const QDeadlineTimer deadline(AnswerMilliseconds +
                                  (connected ? 0 : connectSeconds(m_connectionString) * 1000));
    if (!reconnectIfLost(deadline, error))
        return {};
    const bool withinChange = PQtransactionStatus(m_connection) != PQTRANS_IDLE;
    ServerResult result = runOnce(sql, pointers, deadline, error);
    // The connection was lost under the statement: the server went away, or restarted.
    if (!result && m_failure == DbFailure::Unreachable && rerun == Rerun::IfConnectionLost &&
        !withinChange) {
        qCInfo(lcDb).noquote() << "the server connection was lost (" << *error
                               << "); connecting again for one more try";
        if (reconnectIfLost(deadline, error))
            result = runOnce(sql, pointers, deadline, error);
    }
    // A statement refused meanwhile as the connection waited said so; this one's outcome counts.
    if (result)
        m_failure = DbFailure::None;
    return result;
}

bool ServerConnection::waitForSocket(bool forWriting, const QDeadlineTimer& deadline)
{
    const QCoreApplication* application = QCoreApplication::instance();
    const bool paint = application && QThread::currentThread() == application->thread();
    m_stopped = false;
    for (;;) {
        const int socket = PQsocket(m_connection);
        if (socket < 0)
            return true; // libpq finds out what is wrong
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        qint64 longest = paint ? kPaintMilliseconds : std::numeric_limits<int>::max();
        if (m_stop)
            longest = std::min<qint64>(longest, kStopLookMilliseconds);
        const int slice = int(left < 0 ? longest : std::min(left, longest));
        pollfd ready{socket, short(forWriting ? POLLOUT : POLLIN), 0};
        const int polled = poll(&ready, 1, slice);
        if (polled > 0 || (polled < 0 && errno != EINTR))
            return true;
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            m_stopped = true;
            return false;
        }
        if (paint)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void ServerConnection::abandon(QString* error, const char* waitedFor, int milliseconds)
{
    if (m_stopped) {
        *error = QStringLiteral("stopped waiting for %1 as asked; the connection is dropped")
                     .arg(QLatin1String(waitedFor));
        m_failure = DbFailure::Other;
    } else {
        *error =
            QStringLiteral("the server did not answer %1 within %2 s; the connection is dropped")
                .arg(QLatin1String(waitedFor))
                .arg(milliseconds / 1000.0);
        m_failure = DbFailure::NoAnswer;
    }
    // PQcancel waits for the server to take the request, which a silent one may never do: it
    // is sent from a thread of its own, which ends when it is done.
    if (PGcancel* cancel =
            PQstatus(m_connection) == CONNECTION_OK ? PQgetCancel(m_connection) : nullptr) {
        std::thread([cancel] {
            char cancelError[256];
            PQcancel(cancel, cancelError, sizeof cancelError);
            PQfreeCancel(cancel);
        }).detach();
    }
    close();
}

ServerResult ServerConnection::runOnce(const char* sql, const std::vector<const char*>& values,
                                       const QDeadlineTimer& deadline, QString* error)
{
    const auto failed = [this, error](const PGresult* result) {
        *error = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
        if (error->isEmpty())
            *error = connectionError(m_connection);
        const char* sqlState = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        m_failure = PQstatus(m_connection) != CONNECTION_OK ? DbFailure::Unreachable
                    : sqlState                              ? failureOfSqlState(sqlState)
                                                            : DbFailure::Other;
        return ServerResult();
    };
    if (PQsetnonblocking(m_connection, 1) != 0 ||
        !PQsendQueryParams(m_connection, sql, int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        return failed(nullptr);
    for (int flushed = PQflush(m_connection); flushed != 0; flushed = PQflush(m_connection)) {
        if (flushed < 0)
            return failed(nullptr);
        if (!waitForSocket(true, deadline)) {
            abandon(error, "the statement", AnswerMilliseconds);
            return {};
        }
    }
    // Every result up to the end, so that the connection is free for the next statement: the
    // first that failed, else the last.
    ServerResult kept;
    bool failure = false;
    for (;;) {
        while (PQisBusy(m_connection)) {
            if (!waitForSocket(false, deadline)) {
                abandon(error, "the statement", AnswerMilliseconds);
                return {};
            }
            if (!PQconsumeInput(m_connection))
                break; // the connection is lost: the next result says so
        }
        ServerResult next(PQgetResult(m_connection));
        if (!next)
            break;
        const ExecStatusType status = PQresultStatus(next.get());
        if (failure)
            continue;
        failure = status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK;
        kept = std::move(next);
        if (PQstatus(m_connection) != CONNECTION_OK)
            break;
    }
    if (!kept || failure)
        return failed(kept.get());
    return kept;
}

bool ServerConnection::command(const char* sql, QString* error, Rerun rerun)
{
    return run(sql, {}, {}, error, rerun) != nullptr;
}

bool ServerConnection::isConnected() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_OK;
}

QString ServerConnection::describe() const
{
    if (!isConnected())
        return m_connectionString.isNull() ? QString()
                                           : describeConnectionString(m_connectionString);
    return QStringLiteral("%1@%2:%3/%4")
        .arg(QString::fromUtf8(PQuser(m_connection)),
             shownHost(QString::fromUtf8(PQhost(m_connection))),
             QString::fromUtf8(PQport(m_connection)), QString::fromUtf8(PQdb(m_connection)));
}
