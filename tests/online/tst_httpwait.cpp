#include "HttpCookieJar.h"
#include "HttpRequest.h"
#include "HttpWorkerRegistry.h"
#include "RawHttpServer.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Short waiting limit for these tests; the server's delays are several times longer.
constexpr auto IdleLimit = 600ms;

// Posts a stream of events to a plain object while a request waits, as a moving mouse would.
class EventSource : public QObject
{
public:
    explicit EventSource(bool userInput) : m_userInput(userInput)
    {
        connect(&m_timer, &QTimer::timeout, this, &EventSource::post);
        m_timer.start(100ms);
    }

private:
    void post()
    {
        if (m_userInput) {
            const QPointF at(m_posted % 50, 10);
            QCoreApplication::postEvent(&m_target,
                                        new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton,
                                                        Qt::NoButton, Qt::NoModifier));
        } else {
            QCoreApplication::postEvent(&m_target, new QEvent(QEvent::User));
        }
        ++m_posted;
    }

    bool m_userInput;
    int m_posted = 0;
    QObject m_target;
    QTimer m_timer;
};

} // namespace

class TestHttpWait : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void slowReply_data();
    void slowReply();
    void lateReplyNeverReachesLaterCalls();
    void requestNestedInsideAWait();
    void requestsInARowShareOneWorker();
    void workersWindDownAfterNestedRequests();

private:
    std::unique_ptr<RawHttpServer> m_server;
};

void TestHttpWait::init()
{
    HttpCookieJar::instance().clear();
    m_server = std::make_unique<RawHttpServer>();
    QVERIFY(m_server->start());
    m_server->setReply("/fresh", {RawHttpServer::reply("fresh"), {}});
}

void TestHttpWait::slowReply_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("userInput");
    QTest::addColumn<QByteArray>("result");

    QTest::addRow("user input keeps the wait alive") << true << true << QByteArray("slow");
    QTest::addRow("idle caller gives up") << false << false << QByteArray();
    QTest::addRow("events that are not input do not count") << true << false << QByteArray();
}

void TestHttpWait::slowReply()
{
    QFETCH(bool, events);
    QFETCH(bool, userInput);
    QFETCH(QByteArray, result);

    // Four idle limits: the reply only arrives if input keeps restarting the limit.
    m_server->setReply("/slow", {RawHttpServer::reply("slow"), 4 * IdleLimit});
    std::unique_ptr<EventSource> source;
    if (events)
        source = std::make_unique<EventSource>(userInput);
    QCOMPARE(HttpRequest({.url = m_server->url("/slow"), .timeout = IdleLimit}).body, result);
}

void TestHttpWait::lateReplyNeverReachesLaterCalls()
{
    m_server->setReply("/late",
                       {RawHttpServer::reply("late", "Set-Cookie: late=1\r\n"), 3 * IdleLimit});
    QCOMPARE(HttpRequest({.url = m_server->url("/late"), .timeout = IdleLimit}).body, QByteArray());
    QCOMPARE(HttpRequest({.url = m_server->url("/fresh")}).body, QByteArray("fresh"));

    // Let the server send its late reply, then ask again: still only the new call's own reply,
    // and no cookie from the reply nobody waited for.
    const QDeadlineTimer bound(30s);
    while (m_server->repliesWritten() < 2 && !bound.hasExpired())
        QTest::qWait(50);
    QCOMPARE(m_server->repliesWritten(), 2);
    QCOMPARE(HttpRequest({.url = m_server->url("/fresh")}).body, QByteArray("fresh"));
    const QList<QByteArray> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(RawHttpServer::headerValues(requests.last(), "Cookie").isEmpty());
}

void TestHttpWait::requestNestedInsideAWait()
{
    // A handler that runs inside the wait may make a request of its own; both get their replies.
    m_server->setReply("/outer", {RawHttpServer::reply("outer"), 1500ms});
    QByteArray inner;
    QTimer::singleShot(100ms, this,
                       [&] { inner = HttpRequest({.url = m_server->url("/fresh")}).body; });
    QCOMPARE(HttpRequest({.url = m_server->url("/outer")}).body, QByteArray("outer"));
    QCOMPARE(inner, QByteArray("fresh"));
}

void TestHttpWait::requestsInARowShareOneWorker()
{
    HttpWorkerRegistry& workers = HttpWorkerRegistry::instance();
    // Workers of earlier exchanges whose callers gave up wind down first.
    QTRY_VERIFY_WITH_TIMEOUT(workers.counts().parked == workers.counts().threads, 10000);
    const HttpWorkerRegistry::Counts before = workers.counts();

    for (int step = 1; step <= 20; ++step) {
        const QByteArray value = QByteArray::number(step);
        m_server->setReply("/step",
                           {RawHttpServer::reply(value, "Set-Cookie: step=" + value + "\r\n"), {}});
        QCOMPARE(HttpRequest({.url = m_server->url("/step")}).body, value);
        // Each exchange starts from the jar the one before left, on the same worker.
        const QByteArrayList sent =
            RawHttpServer::headerValues(m_server->requests().last(), "Cookie");
        QCOMPARE(sent, step == 1 ? QByteArrayList{}
                                 : QByteArrayList{"step=" + QByteArray::number(step - 1)});
        const HttpWorkerRegistry::Counts now = workers.counts();
        QCOMPARE(now.started, before.started + (before.threads == 0 ? 1 : 0));
        QCOMPARE(now.threads, std::max<std::size_t>(before.threads, 1));
        QCOMPARE(now.parked, now.threads);
    }
}

void TestHttpWait::workersWindDownAfterNestedRequests()
{
    HttpWorkerRegistry& workers = HttpWorkerRegistry::instance();
    QTRY_VERIFY_WITH_TIMEOUT(workers.counts().parked == workers.counts().threads, 10000);

    // Each request makes the next one inside its wait; the slower ones are still out when the
    // innermost returns, so four workers are busy or parked at that moment.
    m_server->setReply("/a", {RawHttpServer::reply("a"), 1500ms});
    m_server->setReply("/b", {RawHttpServer::reply("b"), 1200ms});
    m_server->setReply("/c", {RawHttpServer::reply("c"), 900ms});
    const QByteArrayList paths{"/a", "/b", "/c", "/fresh"};
    QByteArrayList replies(paths.size());
    std::size_t mostThreads = 0;
    std::function<void(int)> request = [&](int depth) {
        if (depth + 1 < paths.size())
            QTimer::singleShot(50ms, this, [&request, depth] { request(depth + 1); });
        replies[depth] = HttpRequest({.url = m_server->url(paths[depth])}).body;
        mostThreads = std::max(mostThreads, workers.counts().threads);
    };
    request(0);

    QCOMPARE(replies, QByteArrayList({"a", "b", "c", "fresh"}));
    QCOMPARE(mostThreads, std::size_t(4));
    // Two stay parked for later exchanges; the others ended.
    const HttpWorkerRegistry::Counts after = workers.counts();
    QCOMPARE(after.threads, std::size_t(2));
    QCOMPARE(after.parked, std::size_t(2));
}

QTEST_MAIN(TestHttpWait)
#include "tst_httpwait.moc"
