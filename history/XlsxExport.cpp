#include "XlsxExport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <memory>
#include <xlsxwriter.h>

namespace {

// A cell's text as the library takes it, cut after the last whole character
// that fits in a cell.
QByteArray cellText(const QString& text)
{
    // Counted in characters: a surrogate pair is one.
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < kXlsxMaxTextLength; ++count)
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return QStringView(text).left(end).toUtf8();
}

// Fills the sheet; false when the library refuses a cell.
bool writeSheet(lxw_workbook* workbook, const HistoryTable& table, const QList<int>& widths)
{
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "历史订单");
    lxw_format* bold = workbook_add_format(workbook);
    if (!sheet || !bold)
        return false;
    format_set_bold(bold);
    for (int c = 0; c < widths.size(); ++c) {
        if (worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(widths[c]),
                                        nullptr) != LXW_NO_ERROR)
            return false;
    }
    for (size_t r = 0; r < table.size(); ++r) {
        const QStringList& cells = table[r];
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            const QByteArray text = cellText(cells[c]);
            if (worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(),
                                       r == 0 ? bold : nullptr) != LXW_NO_ERROR)
                return false;
        }
        QCoreApplication::processEvents();
    }
    return true;
}

// Closes the workbook, which the library then writes to `staging`, and puts
// the file in place at `path`. Frees the workbook in every case.
bool finishWorkbook(lxw_workbook* workbook, bool filled, const QString& staging,
                    const QString& path)
{
    if (workbook_close(workbook) != LXW_NO_ERROR || !filled)
        return false;
    QFile written(staging);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(written.readAll());
    return out.commit();
}

} // namespace

bool saveXlsxTable(const HistoryTable& table, const QString& path, const QList<int>& columnWidths)
{
    qsizetype columns = 0;
    for (const QStringList& cells : table)
        columns = qMax(columns, cells.size());
    if (qsizetype(table.size()) > kXlsxMaxRows || columns > kXlsxMaxColumns)
        return false;

    // The library writes to a file name of its own choosing at close; it gets
    // a temporary one, and the finished workbook replaces the target at once.
    QTemporaryFile staging;
    if (!staging.open())
        return false;
    staging.close();
    lxw_workbook* workbook = workbook_new(QFile::encodeName(staging.fileName()).constData());
    if (!workbook)
        return false;
    const bool filled = writeSheet(workbook, table, columnWidths);
    // Closing writes the whole file in one call, and the copy into place is
    // file work too: both run aside while the window stays live. From here on
    // only that thread touches the workbook.
    bool saved = false;
    runOnWorker([workbook, filled, &saved, written = staging.fileName(), target = path] {
        saved = finishWorkbook(workbook, filled, written, target);
    });
    return saved;
}

void runOnWorker(const std::function<void()>& work)
{
    const std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The loop also ends when the program quits, and the work uses its
    // caller's objects: wait for it in every case.
    worker->wait();
}
