// How long the history page takes to export a large list, next to writing the
// same bytes with one buffered write, and the longest the window's events wait
// meanwhile. Usage: bench_historyexport [ORDERS] (default 100,000). The .xls
// file holds at most 65,535 orders under its title row, so its export runs with
// that many when more are asked for.

#include "BenchCommon.h"
#include "CatalogueDb.h"
#include "HistoryPage.h"
#include "ProcessState.h"
#include "ReportListView.h"
#include "SaveDialog.h"
#include "TestShell.h"
#include "XlsWriter.h"
#include "XlsxExport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 3;

std::vector<QStringList> orders(int count)
{
    const QString companies[] = {QStringLiteral("宁夏星日电子有限公司"),
                                 QStringLiteral("株洲宏达电子"), QStringLiteral("国营七一八厂")};
    std::vector<QStringList> rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        rows.push_back(
            {QString::number(i), QStringLiteral("2024年%1月%2日").arg(1 + i % 12).arg(1 + i % 28),
             QStringLiteral("联系人%1").arg(i % 500),
             QStringLiteral("CAK45-%1 %2uF 16V").arg(i % 7).arg(i % 100), companies[i % 3]});
    return rows;
}

double bestOf(const std::function<void()>& run)
{
    return bench::bestOfMs(kRuns, run);
}

// The longest wait of a 5 ms timer while `run` runs: how long the window went
// without handling its events (painting among them).
double longestPause(const std::function<void()>& run)
{
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start();
    sinceTick.start();
    run();
    longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
    return longest;
}

// The same bytes in one write, through the same temporary-file-and-rename path.
double oneWrite(const QByteArray& bytes, const QString& path)
{
    return bestOf([&] {
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(bytes);
            out.commit();
        }
    });
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Line
{
    const char* what;
    int orders;
    double pageMs;   // the menu's export: table built from the list, file written
    double writerMs; // the writer alone, from a ready table
    double oneWriteMs;
    qint64 bytes;
    double pauseMs; // the longest wait of the window's events during the export
};

Line measure(HistoryPage& page, ReportListView* list, const QString& path, bool xlsx, int count)
{
    list->deleteAllRows();
    list->setRedraw(false);
    list->appendRows(orders(count));
    list->setRedraw(true);
    setSaveDialogRunner([&](SaveDialogRequest& request) {
        request.fileName = path;
        request.selectedFilter = request.filters.value(xlsx ? 1 : 0);
        return true;
    });
    Line line{xlsx ? ".xlsx" : ".xls", count, 0, 0, 0, 0, 0};
    line.pageMs = bestOf([&] { page.ExportHistory(); });
    line.pauseMs = longestPause([&] { page.ExportHistory(); });

    std::vector<QStringList> table{{QStringLiteral("编号"), QStringLiteral("下单日期"),
                                    QStringLiteral("订单提交者"), QStringLiteral("下单型号"),
                                    QStringLiteral("单位")}};
    for (QStringList& row : orders(count))
        table.push_back(std::move(row));
    line.writerMs = bestOf([&] {
        if (xlsx)
            saveXlsxTable(table, path, {50, 100, 100, 150, 130});
        else
            processState().xlsWriter->ExportTable(table, path);
    });
    const QByteArray bytes = readAll(path);
    line.bytes = bytes.size();
    line.oneWriteMs = oneWrite(bytes, path + QStringLiteral(".copy"));
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    processState().xlsWriter = XlsWriter::Create();
    CatalogueDb db; // never opened: the export reads only the list
    TestShell shell(db);
    HistoryPage page(shell);
    page.resize(560, 440);
    page.show();
    auto* list = page.findChild<ReportListView*>(QStringLiteral("ListView2"));
    QTemporaryDir dir;

    const Line lines[] = {
        measure(page, list, dir.filePath(QStringLiteral("orders.xls")), false,
                std::min(count, XlsWriter::kMaxRows - 1)),
        measure(page, list, dir.filePath(QStringLiteral("orders.xlsx")), true, count),
    };
    std::printf("platform %s, best of %d runs\n", qPrintable(QApplication::platformName()), kRuns);
    std::printf("%-6s %8s %10s %18s %16s %22s %20s\n", "format", "orders", "bytes",
                "export from menu", "writer alone", "one buffered write", "longest pause");
    for (const Line& line : lines)
        std::printf("%-6s %8d %10lld %15.0f ms %13.0f ms %19.1f ms %17.1f ms\n", line.what,
                    line.orders, static_cast<long long>(line.bytes), line.pageMs, line.writerMs,
                    line.oneWriteMs, line.pauseMs);
    for (const Line& line : lines) {
        const QString orders = QLocale(QLocale::English).toString(line.orders);
        bench::Figure f{QStringLiteral("export of %1 history rows to %2, from the menu")
                            .arg(orders, QString::fromLatin1(line.what)),
                        line.pageMs,
                        QStringLiteral("ms"),
                        QStringLiteral("the same bytes in one buffered write"),
                        line.oneWriteMs,
                        QStringLiteral("report the ratio"),
                        true,
                        true};
        bench::printFigure(f);
        bench::Figure pause{QStringLiteral("longest pause of the window's events in that export"),
                            line.pauseMs,
                            QStringLiteral("ms"),
                            QStringLiteral("the 5 ms tick it is measured with"),
                            5,
                            QStringLiteral("no pause ≥ 100 ms"),
                            line.pauseMs < 100,
                            false};
        bench::printFigure(pause);
    }
    return 0;
}
