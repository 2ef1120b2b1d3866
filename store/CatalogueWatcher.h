#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class CatalogueDb;
class QSocketNotifier;
struct pg_conn;

// Hears, on a team's server, of the changes other copies of the program make: the server's
// triggers notify kChangeChannel, and this listens on a connection of its own (the catalogue's
// own one is held by worker threads under the catalogue's lock). Everything runs on the thread
// that made it, driven by the connection's socket: connecting never blocks the window, and an
// idle connection costs nothing (beyond a statement now and then where the server ends idle
// sessions). A connection lost or never made is tried again, waiting longer after each failure.
class CatalogueWatcher : public QObject
{
    Q_OBJECT

public:
    enum class Change
    {
        Products,
        Orders,
    };
    Q_ENUM(Change)

    // Starts connecting; changes made by sessions tagged copyTag (this copy's) are passed over.
    CatalogueWatcher(const QString& connectionString, const QByteArray& copyTag,
                     QObject* parent = nullptr);
    ~CatalogueWatcher() override;

    // A watcher for a catalogue on a team's server; none for the file, which has no one else.
    static CatalogueWatcher* watch(const CatalogueDb& db, QObject* parent);

    bool isListening() const { return m_listening; }
    // The server process of the listening connection; 0 while none listens.
    int backendPid() const;

    static const int FirstRetryMilliseconds = 1000;
    static const int LastRetryMilliseconds = 60000;
    // Deaf for longer than this, the user is told others' changes may not show: one quick try
    // again after a dropped connection stays below it.
    static const int NoticeableGapMilliseconds = 2000;

signals:
    void changedByOthers(CatalogueWatcher::Change change);
    // Listening again after the connection was lost: what others changed in between was not
    // heard, so the lists may be out of date. forLong: deaf for NoticeableGapMilliseconds or
    // more, worth telling the user rather than only reading again what is cheap to read.
    void mayHaveMissedChanges(bool forLong);
    void listeningChanged(bool listening);

private:
    void startConnecting();
    void continueConnecting();
    void startListening();
    void readListenAnswer();
    void readNotifications();
    // A server that ends idle sessions (idle_session_timeout) would end this one every period.
    void keepAlive();
    void readKeepAliveAnswer();
    // Drops the connection, logs why (once per loss) and tries again later.
    void fail(const QString& error);
    void watchSocket(bool forWriting, void (CatalogueWatcher::*handler)());
    void retireNotifier();
    void dropConnection();

    QString m_connectionString;
    QByteArray m_copyTag;
    pg_conn* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr; // a child
    QTimer m_connectDeadline;
    QTimer m_retry;
    QTimer m_keepAlive;
    QElapsedTimer m_deafSince;
    bool m_keepAliveSent = false;
    int m_retryMilliseconds = FirstRetryMilliseconds;
    bool m_listening = false;
    bool m_failureLogged = false;
    bool m_everListened = false;
};
