#include "XlsxExport.h"

#include "LogCategories.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

#include <cmath>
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

QString libraryError(const char* what, lxw_error error)
{
    return QLatin1String(what) + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(error));
}

// Adds cells to one sheet of a workbook, each number format made once.
class SheetCells
{
public:
    SheetCells(lxw_workbook* workbook, const QString& name) : m_workbook(workbook)
    {
        m_sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
        m_bold = workbook_add_format(workbook);
        if (m_bold)
            format_set_bold(m_bold);
    }
    bool isValid() const { return m_sheet && m_bold; }
    lxw_worksheet* sheet() const { return m_sheet; }

    // Empty when written, else the library's reason.
    QString text(lxw_row_t row, lxw_col_t column, const QString& text, bool bold = false)
    {
        if (text.isEmpty())
            return {};
        const QByteArray bytes = cellText(text);
        return result(worksheet_write_string(m_sheet, row, column, bytes.constData(),
                                             bold ? m_bold : nullptr));
    }

    QString cell(lxw_row_t row, lxw_col_t column, const XlsxCell& cell)
    {
        if (!cell.number)
            return text(row, column, cell.text);
        // A sheet holds no infinity or NaN: those stay texts.
        if (!std::isfinite(*cell.number))
            return text(row, column, QString::number(*cell.number));
        lxw_format* format = numberFormat(cell.format);
        if (!cell.format.isEmpty() && !format)
            return QStringLiteral("the library could not add a number format");
        return result(worksheet_write_number(m_sheet, row, column, *cell.number, format));
    }

    QString widths(const QList<int>& widths)
    {
        for (int c = 0; c < widths.size(); ++c) {
            const lxw_error error = worksheet_set_column_pixels(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                                                uint32_t(widths[c]), nullptr);
            if (error != LXW_NO_ERROR)
                return libraryError("column width", error);
        }
        return {};
    }

private:
    static QString result(lxw_error error)
    {
        return error == LXW_NO_ERROR ? QString() : libraryError("cell", error);
    }

    lxw_format* numberFormat(const QString& code)
    {
        if (code.isEmpty())
            return nullptr;
        auto found = m_numberFormats.find(code);
        if (found != m_numberFormats.end())
            return *found;
        lxw_format* format = workbook_add_format(m_workbook);
        if (format)
            format_set_num_format(format, code.toUtf8().constData());
        m_numberFormats.insert(code, format);
        return format;
    }

    lxw_workbook* m_workbook;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    QHash<QString, lxw_format*> m_numberFormats;
};

// Fills the sheet; the library's reason when it refuses a cell, else empty.
QString writeTable(lxw_workbook* workbook, const HistoryTable& table, const QList<int>& widths)
{
    SheetCells cells(workbook, QStringLiteral("历史订单"));
    if (!cells.isValid())
        return QStringLiteral("the library could not add the sheet");
    QString error = cells.widths(widths);
    for (size_t r = 0; error.isEmpty() && r < table.size(); ++r) {
        const QStringList& row = table[r];
        for (int c = 0; error.isEmpty() && c < row.size(); ++c)
            error = cells.text(lxw_row_t(r), lxw_col_t(c), row[c], r == 0);
        QCoreApplication::processEvents();
    }
    return error;
}

// The slices' cells, and the chart drawn from them beside.
QString writePieChart(lxw_workbook* workbook, const XlsxPieChart& pie)
{
    SheetCells cells(workbook, pie.sheetName);
    if (!cells.isValid())
        return QStringLiteral("the library could not add the chart's sheet");
    QString error = cells.widths({160, 90});
    if (error.isEmpty())
        error = cells.text(0, 0, pie.nameTitle, true);
    if (error.isEmpty())
        error = cells.text(0, 1, pie.valueTitle, true);
    const lxw_row_t last = lxw_row_t(pie.slices.size());
    for (lxw_row_t r = 1; error.isEmpty() && r <= last; ++r) {
        error = cells.text(r, 0, pie.slices[r - 1].name);
        if (error.isEmpty())
            error =
                cells.cell(r, 1, XlsxCell::value(pie.slices[r - 1].value, QStringLiteral("0.000")));
    }
    if (!error.isEmpty())
        return error;

    lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_PIE);
    if (!chart)
        return QStringLiteral("the library could not add the chart");
    const QByteArray title = pie.title.toUtf8();
    chart_title_set_name(chart, title.constData());
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    if (!series)
        return QStringLiteral("the library could not add the chart's series");
    const QByteArray sheet = pie.sheetName.toUtf8();
    chart_series_set_categories(series, sheet.constData(), 1, 0, last, 0);
    chart_series_set_values(series, sheet.constData(), 1, 1, last, 1);
    chart_series_set_labels(series);
    chart_series_set_labels_options(series, LXW_FALSE, LXW_FALSE, LXW_FALSE);
    chart_series_set_labels_percentage(series);
    chart_series_set_labels_position(series, LXW_CHART_LABEL_POSITION_BEST_FIT);
    // The window's colours, slice by slice.
    std::vector<lxw_chart_fill> fills(pie.slices.size());
    std::vector<lxw_chart_point> points(pie.slices.size());
    std::vector<lxw_chart_point*> pointList;
    for (size_t i = 0; i < pie.slices.size(); ++i) {
        fills[i].color = pie.slices[i].colour & 0xFFFFFF;
        points[i].fill = &fills[i];
        pointList.push_back(&points[i]);
    }
    pointList.push_back(nullptr);
    const lxw_error pointsSet = chart_series_set_points(series, pointList.data());
    if (pointsSet != LXW_NO_ERROR)
        return libraryError("chart colours", pointsSet);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_RIGHT);
    lxw_chart_options place{};
    place.x_scale = 1.6;
    place.y_scale = 1.6;
    const lxw_error inserted = worksheet_insert_chart_opt(cells.sheet(), 1, 3, chart, &place);
    return inserted == LXW_NO_ERROR ? QString() : libraryError("chart", inserted);
}

QString writeContent(lxw_workbook* workbook, const XlsxSheetContent& content,
                     const QList<int>& widths)
{
    SheetCells cells(workbook, content.name);
    if (!cells.isValid())
        return QStringLiteral("the library could not add the sheet");
    QString error = cells.widths(widths);
    lxw_row_t at = 0;
    auto writeRow = [&](const XlsxRow& row) {
        for (int c = 0; error.isEmpty() && c < row.size(); ++c)
            error = cells.cell(at, lxw_col_t(c), row[c]);
        ++at;
    };
    for (const XlsxRow& row : content.lead)
        writeRow(row);
    if (!content.lead.empty())
        ++at;
    for (int c = 0; error.isEmpty() && c < content.titles.size(); ++c)
        error = cells.text(at, lxw_col_t(c), content.titles[c], true);
    ++at;
    for (size_t r = 0; error.isEmpty() && r < content.rows.size(); ++r) {
        writeRow(content.rows[r]);
        QCoreApplication::processEvents();
    }
    if (error.isEmpty() && !content.chart.slices.empty())
        error = writePieChart(workbook, content.chart);
    return error;
}

// Closes the workbook, which the library then writes to `staging`, and puts
// the file in place at `path`. Frees the workbook in every case. Empty when
// done, else why not.
QString finishWorkbook(lxw_workbook* workbook, const QString& fillError, const QString& staging,
                       const QString& path)
{
    const lxw_error closed = workbook_close(workbook);
    if (!fillError.isEmpty())
        return fillError;
    if (closed != LXW_NO_ERROR)
        return libraryError("closing the workbook", closed);
    QFile written(staging);
    if (!written.open(QIODevice::ReadOnly))
        return written.errorString();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    out.write(written.readAll());
    if (!out.commit())
        return out.errorString();
    return {};
}

void logFailure(const QString& path, const QString& reason)
{
    qCWarning(lcExport).nospace() << "cannot export " << path << ": " << qUtf8Printable(reason);
}

// Writes the workbook `fill` makes, of so many rows and columns, to `path`.
bool saveWorkbook(const QString& path, qsizetype rows, qsizetype columns,
                  const std::function<QString(lxw_workbook*)>& fill, QString* error = nullptr)
{
    auto fail = [&](const QString& reason) {
        logFailure(path, reason);
        if (error)
            *error = reason;
        return false;
    };
    if (rows > kXlsxMaxRows || columns > kXlsxMaxColumns) {
        return fail(
            QStringLiteral("%1 rows of up to %2 cells do not fit a sheet").arg(rows).arg(columns));
    }

    // The library writes to a file name of its own choosing at close; it gets
    // a temporary one, and the finished workbook replaces the target at once.
    QTemporaryFile staging;
    if (!staging.open()) {
        return fail(QStringLiteral("no temporary file: ") + staging.errorString());
    }
    staging.close();
    lxw_workbook* workbook = workbook_new(QFile::encodeName(staging.fileName()).constData());
    if (!workbook) {
        return fail(QStringLiteral("the library could not start a workbook"));
    }
    const QString fillError = fill(workbook);
    // Closing writes the whole file in one call, and the copy into place is
    // file work too: both run aside while the window stays live. From here on
    // only that thread touches the workbook.
    QString finishError;
    runOnWorker([workbook, &fillError, &finishError, written = staging.fileName(), target = path] {
        finishError = finishWorkbook(workbook, fillError, written, target);
    });
    if (!finishError.isEmpty())
        return fail(finishError);
    return true;
}

} // namespace

bool saveXlsxTable(const HistoryTable& table, const QString& path, const QList<int>& columnWidths)
{
    qsizetype columns = 0;
    for (const QStringList& cells : table)
        columns = qMax(columns, cells.size());
    return saveWorkbook(path, qsizetype(table.size()), columns, [&](lxw_workbook* workbook) {
        return writeTable(workbook, table, columnWidths);
    });
}

bool saveXlsxSheet(const XlsxSheetContent& content, const QString& path,
                   const QList<int>& columnWidths, QString* error)
{
    qsizetype columns = content.titles.size();
    for (const XlsxRow& row : content.lead)
        columns = qMax(columns, row.size());
    for (const XlsxRow& row : content.rows)
        columns = qMax(columns, row.size());
    const qsizetype rows =
        qsizetype(content.lead.size() + (content.lead.empty() ? 0 : 1) + 1 + content.rows.size());
    return saveWorkbook(
        path, rows, columns,
        [&](lxw_workbook* workbook) { return writeContent(workbook, content, columnWidths); },
        error);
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
