// One round trip to the order server on loopback through HttpRequest (its
// worker thread, the wait that keeps the window's events flowing, the cookie
// engine), next to a bare libcurl request to the same server: an easy handle
// made, the request performed into a buffer, the handle freed. The server is
// tools/orderserver, started for the run. Usage: bench_httpround [--runs N]

#include "BenchCommon.h"
#include "HttpRequest.h"
#include "InputIdleWait.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <curl/curl.h>
#include <thread>
#include <vector>

namespace {

size_t collect(char* data, size_t size, size_t count, void* buffer)
{
    static_cast<QByteArray*>(buffer)->append(data, qsizetype(size * count));
    return size * count;
}

QByteArray bareGet(const QByteArray& url)
{
    QByteArray body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    return ok ? body : QByteArray();
}

// A thread per request, with no transfer: a worker thread started, the caller
// waiting in an event loop until the worker wakes it, the thread joined. This
// is what keeping finished workers parked saves.
void emptyHandOver()
{
    InputIdleWait wait(std::chrono::seconds(10));
    std::thread worker(
        [&wait] { QMetaObject::invokeMethod(&wait, &InputIdleWait::wake, Qt::QueuedConnection); });
    wait.exec();
    worker.join();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A window's event loop, as the program waits in one.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Round trips of each (best is kept)."),
                                        QStringLiteral("n"), QStringLiteral("200"));
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = qMax(1, parser.value(runsOption).toInt());

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(ORDERSERVER_PATH), {});
    QByteArray said;
    while (!said.contains('\n') && server.waitForReadyRead(10000))
        said += server.readAllStandardOutput();
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
            .match(QString::fromLatin1(said));
    if (!port.hasMatch()) {
        std::fprintf(stderr, "the order server did not start\n");
        return 1;
    }
    const QByteArray base = "http://127.0.0.1:" + port.captured(1).toLatin1();
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::printf("order server round trips on loopback, best of %d\n", runs);
    const std::pair<QString, QByteArray> requests[] = {
        {QStringLiteral("the version file"), "/old/ver/qvcap.ini"},
        {QStringLiteral("a captcha picture"), "/Inc/CheckCode/CheckCode.Asp"},
    };
    for (const auto& [what, path] : requests) {
        const QByteArray url = base + path;
        std::vector<double> bare, program;
        qsizetype bareBytes = 0, programBytes = 0;
        // In turns, so that both meet the machine in the same moods.
        for (int i = 0; i < runs; ++i) {
            bare.push_back(bench::bestOfMs(1, [&] { bareBytes = bareGet(url).size(); }));
            program.push_back(
                bench::bestOfMs(1, [&] { programBytes = HttpRequest({.url = url}).body.size(); }));
        }
        if (bareBytes == 0 || programBytes == 0) {
            std::fprintf(stderr, "no reply for %s\n", path.constData());
            return 1;
        }
        bench::printFigure(bench::ratioFigure(
            QStringLiteral("HttpRequest round trip, %1").arg(what),
            *std::min_element(program.begin(), program.end()), QStringLiteral("ms"),
            QStringLiteral("bare libcurl request to the same server"),
            *std::min_element(bare.begin(), bare.end()), 1.2));
        std::printf("  medians: HttpRequest %.3f ms, bare libcurl %.3f ms (%lld bytes)\n",
                    median(program), median(bare), static_cast<long long>(programBytes));
    }
    // The part of the difference that a new worker thread would cost.
    std::vector<double> handOvers;
    for (int i = 0; i < runs; ++i)
        handOvers.push_back(bench::bestOfMs(1, emptyHandOver));
    std::printf("  a worker thread started, waited for in an event loop and joined, with no "
                "transfer: best %.3f ms, median %.3f ms\n",
                *std::min_element(handOvers.begin(), handOvers.end()), median(handOvers));
    // The part that handing the exchange to the worker costs: a request without an address is
    // refused by its worker before anything is sent, so only the hand-over and the wait remain.
    std::vector<double> refused;
    for (int i = 0; i < runs; ++i)
        refused.push_back(bench::bestOfMs(1, [] { HttpRequest({}); }));
    std::printf("  an HttpRequest its worker refuses before any transfer (handed to a parked "
                "worker and back): best %.3f ms, median %.3f ms\n",
                *std::min_element(refused.begin(), refused.end()), median(refused));
    server.kill();
    server.waitForFinished();
    curl_global_cleanup();
    return 0;
}
