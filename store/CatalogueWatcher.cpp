#include "CatalogueWatcher.h"

#include "CatalogueDb.h"
#include "LogCategories.h"
#include "ServerConnection.h"
#include "ServerSchema.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>
#include <libpq-fe.h>

namespace {

QString connectionError(const PGconn* connection)
{
    const QString message =
        connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : QString();
    return message.isEmpty() ? QStringLiteral("the connection failed") : message;
}

// A server that ends the session says so before it closes: the log, not standard error.
void logNotice(void*, const PGresult* notice)
{
    qCInfo(lcDb).noquote() << "server (change notifications):"
                           << QString::fromUtf8(PQresultErrorMessage(notice)).trimmed();
}

} // namespace

CatalogueWatcher::CatalogueWatcher(const QString& connectionString, const QByteArray& copyTag,
                                   QObject* parent)
    : QObject(parent), m_connectionString(connectionString), m_copyTag(copyTag)
{
    m_connectDeadline.setSingleShot(true);
    connect(&m_connectDeadline, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("the server did not answer in time")); });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &CatalogueWatcher::startConnecting);
    connect(&m_keepAlive, &QTimer::timeout, this, &CatalogueWatcher::keepAlive);
    startConnecting();
}

CatalogueWatcher::~CatalogueWatcher()
{
    dropConnection();
}

CatalogueWatcher* CatalogueWatcher::watch(const CatalogueDb& db, QObject* parent)
{
    if (!db.isServer())
        return nullptr;
    return new CatalogueWatcher(db.source(), db.copyTag(), parent);
}

int CatalogueWatcher::backendPid() const
{
    return m_listening ? PQbackendPID(m_connection) : 0;
}

void CatalogueWatcher::startConnecting()
{
    dropConnection();
    const QByteArray given = m_connectionString.toUtf8();
    // As the catalogue's connection has them: keep-alives notice a server gone silent, and the
    // user's string, expanded in place of dbname, says where.
    const char* keywords[] = {
        "application_name", "keepalives_idle", "keepalives_interval", "keepalives_count",
        "tcp_user_timeout", "dbname",          "client_encoding",     nullptr};
    const char* values[] = {"corvatin-listen", "5",    "2",    "2", "5000",
                            given.constData(), "UTF8", nullptr};
    m_connection = PQconnectStartParams(keywords, values, 1);
    if (!m_connection || PQstatus(m_connection) == CONNECTION_BAD) {
        fail(connectionError(m_connection));
        return;
    }
    PQsetNoticeReceiver(m_connection, logNotice, nullptr);
    // libpq leaves the time limit to whoever polls.
    m_connectDeadline.start(ServerConnection::connectSeconds(m_connectionString) * 1000);
    watchSocket(true, &CatalogueWatcher::continueConnecting);
}

void CatalogueWatcher::watchSocket(bool forWriting, void (CatalogueWatcher::*handler)())
{
    // The socket may change from one step of connecting to the next (another address tried).
    retireNotifier();
    m_notifier = new QSocketNotifier(
        PQsocket(m_connection), forWriting ? QSocketNotifier::Write : QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, handler);
}

void CatalogueWatcher::retireNotifier()
{
    // Often called from the notifier's own signal: it goes once that has returned.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    m_notifier = nullptr;
}

void CatalogueWatcher::continueConnecting()
{
    switch (PQconnectPoll(m_connection)) {
    case PGRES_POLLING_READING:
        watchSocket(false, &CatalogueWatcher::continueConnecting);
        break;
    case PGRES_POLLING_WRITING:
        watchSocket(true, &CatalogueWatcher::continueConnecting);
        break;
    case PGRES_POLLING_OK:
        m_connectDeadline.stop();
        startListening();
        break;
    default:
        fail(connectionError(m_connection));
        break;
    }
}

void CatalogueWatcher::startListening()
{
    // The channel is ours, never a user's text. Sent without waiting: the answers come on the
    // socket like everything else, so a server gone silent now cannot hold up the window.
    const QByteArray ask = QByteArray("LISTEN ") + kChangeChannel +
                           "; select count(*) from pg_catalog.pg_trigger where tgname in "
                           "('products_changed', 'manage_changed') and not tgisinternal"
                           "; select coalesce((select setting::int from pg_catalog.pg_settings "
                           "where name = 'idle_session_timeout'), 0)";
    if (!PQsendQuery(m_connection, ask.constData())) {
        fail(connectionError(m_connection));
        return;
    }
    // The answer is due within the time a connection may take.
    m_connectDeadline.start(ServerConnection::connectSeconds(m_connectionString) * 1000);
    if (PQflush(m_connection) != 0) {
        fail(connectionError(m_connection));
        return;
    }
    watchSocket(false, &CatalogueWatcher::readListenAnswer);
}

void CatalogueWatcher::readListenAnswer()
{
    if (!PQconsumeInput(m_connection)) {
        fail(connectionError(m_connection));
        return;
    }
    if (PQisBusy(m_connection))
        return; // more to come
    m_connectDeadline.stop();
    ServerResult listening(PQgetResult(m_connection));
    ServerResult triggers(PQgetResult(m_connection));
    ServerResult idleLimit(PQgetResult(m_connection));
    // The end of the answers is read too, so that the connection is free again.
    while (PGresult* rest = PQgetResult(m_connection))
        PQclear(rest);
    if (PQresultStatus(listening.get()) != PGRES_COMMAND_OK) {
        fail(connectionError(m_connection));
        return;
    }
    const bool hasTriggers = PQresultStatus(triggers.get()) == PGRES_TUPLES_OK &&
                             PQntuples(triggers.get()) == 1 &&
                             qstrcmp(PQgetvalue(triggers.get(), 0, 0), "0") != 0;
    if (!hasTriggers && !m_everListened)
        qCWarning(lcDb) << "the team's server does not announce changes (its tables are from "
                           "before): others' changes show at the next search; catgen "
                           "--postgres brings them up to date";
    const int idleMilliseconds =
        PQresultStatus(idleLimit.get()) == PGRES_TUPLES_OK && PQntuples(idleLimit.get()) == 1
            ? atoi(PQgetvalue(idleLimit.get(), 0, 0))
            : 0;
    if (idleMilliseconds > 0) {
        // Well within the limit, so that a busy machine's late timer still comes in time.
        m_keepAlive.start(std::max(idleMilliseconds / 3, 100));
        qCDebug(lcDb) << "the server ends sessions idle for" << idleMilliseconds
                      << "ms: the listening one speaks every" << m_keepAlive.interval() << "ms";
    }
    const bool missed = m_everListened;
    const bool missedForLong =
        m_deafSince.isValid() && m_deafSince.elapsed() >= NoticeableGapMilliseconds;
    m_deafSince.invalidate();
    if (m_failureLogged || m_everListened)
        qCInfo(lcDb) << "listening again for the team's changes";
    m_listening = true;
    m_everListened = true;
    m_failureLogged = false;
    m_retryMilliseconds = FirstRetryMilliseconds;
    watchSocket(false, &CatalogueWatcher::readNotifications);
    emit listeningChanged(true);
    if (missed)
        emit mayHaveMissedChanges(missedForLong);
    // Notifications that came with the answer are read now: the socket will not say so again.
    readNotifications();
}

void CatalogueWatcher::readNotifications()
{
    if (!PQconsumeInput(m_connection) || PQstatus(m_connection) != CONNECTION_OK) {
        fail(connectionError(m_connection));
        return;
    }
    if (m_keepAliveSent)
        readKeepAliveAnswer();
    if (!m_connection)
        return;
    // One signal for each kind however many came at once: a refresh each is enough.
    bool products = false;
    bool orders = false;
    while (PGnotify* notice = PQnotifies(m_connection)) {
        const QByteArray payload(notice->extra);
        PQfreemem(notice);
        const qsizetype space = payload.indexOf(' ');
        const QByteArray kind = space < 0 ? payload : payload.left(space);
        const QByteArray tag = space < 0 ? QByteArray() : payload.mid(space + 1);
        if (!tag.isEmpty() && tag == m_copyTag)
            continue; // this copy's own change, already in its lists
        if (kind == "products")
            products = true;
        else if (kind == "orders")
            orders = true;
        else
            qCDebug(lcDb) << "a change notification of an unknown kind:" << payload;
    }
    if (products)
        emit changedByOthers(Change::Products);
    if (orders)
        emit changedByOthers(Change::Orders);
}

void CatalogueWatcher::keepAlive()
{
    if (!m_listening || m_keepAliveSent)
        return;
    if (!PQsendQuery(m_connection, "select 1") || PQflush(m_connection) != 0) {
        fail(connectionError(m_connection));
        return;
    }
    m_keepAliveSent = true;
    // The answer is due as a connection's would be: a server gone silent is noticed here too.
    m_connectDeadline.start(ServerConnection::connectSeconds(m_connectionString) * 1000);
}

void CatalogueWatcher::readKeepAliveAnswer()
{
    // Input is consumed already; the notifications around the answer stay queued.
    while (!PQisBusy(m_connection)) {
        ServerResult answer(PQgetResult(m_connection));
        if (!answer) {
            m_keepAliveSent = false;
            m_connectDeadline.stop();
            return;
        }
        if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) {
            fail(connectionError(m_connection));
            return;
        }
    }
}

void CatalogueWatcher::fail(const QString& error)
{
    const bool wasListening = m_listening;
    if (wasListening)
        m_deafSince.start();
    dropConnection();
    if (!m_failureLogged) {
        qCWarning(lcDb).noquote().nospace()
            << (wasListening ? "lost the connection that hears of the team's changes: "
                             : "cannot listen for the team's changes: ")
            << error.simplified() << "; trying again in " << m_retryMilliseconds
            << " ms, then less often";
        m_failureLogged = true;
    } else {
        qCDebug(lcDb).noquote() << "still cannot listen for the team's changes:" << error;
    }
    m_retry.start(m_retryMilliseconds);
    m_retryMilliseconds = std::min(m_retryMilliseconds * 2, int(LastRetryMilliseconds));
    if (wasListening)
        emit listeningChanged(false);
}

void CatalogueWatcher::dropConnection()
{
    retireNotifier();
    m_connectDeadline.stop();
    m_keepAlive.stop();
    m_keepAliveSent = false;
    m_listening = false;
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}
