#include "HistoryPage.h"

#include "CatalogueDb.h"
#include "CatalogueWatcher.h"
#include "CellTable.h"
#include "DbFailure.h"
#include "EditModes.h"
#include "LogCategories.h"
#include "OutboxCourier.h"
#include "ProcessState.h"
#include "ReportListModel.h"
#include "SaveDialog.h"
#include "Settings.h"
#include "Shell.h"
#include "ShowMessage.h"
#include "XlsWriter.h"
#include "XlsxExport.h"
#include "ui_HistoryPage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>

#include <mutex>
#include <utility>

namespace {

// The list's columns and the manage field each shows.
const QList<ReportListModel::Column> kHistoryColumns = {
    {QStringLiteral("编号"), 50},        {QStringLiteral("下单日期"), 100},
    {QStringLiteral("订单提交者"), 100}, {QStringLiteral("下单型号"), 150},
    {QStringLiteral("单位"), 130},
};
const char* const kHistoryFields[] = {"ID", "Ddate", "name", "Model", "unit"};

const QString kXlsFilter = QStringLiteral("Excel 文件 (*.xls)");
const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

// Where an export goes and in which format. A name that already ends in one
// of the two extensions (in any case) keeps it and its format; any other name
// gets the extension of the chosen filter.
struct ExportTarget
{
    QString path;
    bool xlsx = false;
};

ExportTarget exportTarget(const QString& chosen, const QString& filter)
{
    if (chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return {chosen, true};
    if (chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return {chosen, false};
    const bool xlsx = filter == kXlsxFilter;
    return {chosen + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls")), xlsx};
}

} // namespace

HistoryPage::HistoryPage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::HistoryPage>()), m_shell(shell),
      m_db(shell.catalogue())
{
    ui->setupUi(this);
    keepLongTexts(this);
    ui->combox5->setCurrentIndex(0);
    ui->ListView2->setColumns(kHistoryColumns);
    ui->picbtn8->setPictureFiles(QStringLiteral(":/main/search-normal.png"),
                                 QStringLiteral(":/main/search-hover.png"),
                                 QStringLiteral(":/main/search-hover.png"));
    // The four manufacturers are names only; the last link invites others.
    ui->HyperLinker37->setTarget(mailUrl(settings().makerMail, QStringLiteral("钽电容生产型企业")));

    m_historyMenu = new QMenu(QStringLiteral("view"), this);
    m_historyMenu->setObjectName(QStringLiteral("view"));
    m_historyMenu->addAction(QStringLiteral("删除"), this, [this] {
        // The order of the row the menu was opened on, else (triggered without it) the current.
        deleteOrder(m_menuOrderId.isEmpty() ? currentOrderId()
                                            : std::exchange(m_menuOrderId, QString()));
    });
    m_historyMenu->addAction(QStringLiteral("导出"), this, &HistoryPage::ExportHistory);
    m_historyMenu->addSeparator();
    m_historyMenu->addAction(QStringLiteral("关于"), this,
                             [this] { m_shell.navigate(Page::About); });

    connect(ui->picbtn8, &QAbstractButton::clicked, this, &HistoryPage::SearchOrderHistory);
    // Enter in the search box searches, as the button does.
    connect(ui->EditBox18, &QLineEdit::returnPressed, this, &HistoryPage::SearchOrderHistory);
    connect(ui->ListView2, &QAbstractItemView::clicked, this, &HistoryPage::ShowOrderRemarks);
    connect(ui->ListView2, &ReportListView::rightClicked, this, &HistoryPage::ShowHistoryMenu);
}

HistoryPage::~HistoryPage() = default;

bool HistoryPage::takeCatalogue(std::unique_lock<CatalogueDb>& user, const char* action)
{
    m_shell.waitForCatalogue();
    user = std::unique_lock(m_db, std::try_to_lock);
    if (!user)
        qCWarning(lcDb) << "order history:" << action << "not done, the catalogue is busy";
    return user.owns_lock();
}

QString HistoryPage::currentOrderId() const
{
    const int row = ui->ListView2->currentRow();
    return row < 0 ? QString() : ui->ListView2->cellText(row, 0);
}

void HistoryPage::ShowOrderHistory()
{
    std::unique_lock<CatalogueDb> user;
    if (!takeCatalogue(user, "loading the list"))
        return;
    m_search.reset();
    // Orders that waited in the outbox belong in the list: written off this thread, then the
    // list is read again.
    OutboxCourier::deliverInBackground(m_db, this, [this](int written) {
        if (written > 0 && isVisible())
            readListAgain();
    });
    // A table that cannot be read leaves the list as it was; a team's server says why.
    if (m_db.OpenQuery(CatalogueQueries::kHistoryList))
        FillHistoryList();
    else
        reportFailure(QStringLiteral("历史订单未能读取"));
}

void HistoryPage::reportFailure(const QString& notDone)
{
    if (m_db.lastFailure() != DbFailure::None)
        m_shell.statusLine()->setText(failedActionText(m_db.lastFailure(), notDone));
}

void HistoryPage::ordersChangedElsewhere()
{
    if (isVisible() && !m_exporting && readListAgain())
        m_shell.statusLine()->setText(QStringLiteral("订单记录已由他人更新，列表已重新读取。"));
}

void HistoryPage::followTeamChanges(CatalogueWatcher* watcher)
{
    connect(watcher, &CatalogueWatcher::changedByOthers, this,
            [this](CatalogueWatcher::Change change) {
                if (change == CatalogueWatcher::Change::Orders)
                    ordersChangedElsewhere();
            });
    // Orders recorded while nobody listened are read as if heard of.
    connect(watcher, &CatalogueWatcher::mayHaveMissedChanges, this,
            &HistoryPage::ordersMayHaveChanged);
}

void HistoryPage::ordersMayHaveChanged()
{
    if (isVisible() && !m_exporting)
        readListAgain();
}

bool HistoryPage::readListAgain()
{
    std::unique_lock<CatalogueDb> user;
    if (!takeCatalogue(user, "reading the list again"))
        return false;
    const QString chosen = currentOrderId();
    // A table that cannot be read leaves the list as it was.
    const bool read = m_search
                          ? m_db.OpenQuery(*m_search->statement, {DbParam::text(m_search->text)})
                          : m_db.OpenQuery(CatalogueQueries::kHistoryList);
    if (!read)
        return false;
    FillHistoryList();
    ReportListView* list = ui->ListView2;
    for (int row = 0; !chosen.isEmpty() && row < list->rowCount(); ++row) {
        if (list->cellText(row, 0) == chosen) {
            list->setCurrentRow(row);
            break;
        }
    }
    return true;
}

void HistoryPage::FillHistoryList()
{
    ReportListView* list = ui->ListView2;
    list->deleteAllRows();
    std::vector<QStringList> rows;
    m_db.MoveFirst();
    while (!m_db.AtEnd()) {
        QStringList cells;
        for (const char* field : kHistoryFields) {
            QString text; // a field without a value shows empty
            m_db.ReadText(field, text);
            cells << text;
        }
        rows.push_back(std::move(cells));
        m_db.MoveNext();
    }
    m_db.CloseQuery();
    list->setRedraw(false);
    list->appendRows(std::move(rows));
    list->setRedraw(true);
}

void HistoryPage::SearchOrderHistory()
{
    // The text is a bound parameter: a quote is searched as typed, while "%"
    // and "_" keep their wildcard meaning.
    const CatalogueQueries::Statement* statement = nullptr;
    switch (ui->combox5->currentIndex()) {
    case 0:
        statement = &CatalogueQueries::kHistoryByModel;
        break;
    case 1:
        statement = &CatalogueQueries::kHistoryByCustomer;
        break;
    default:
        return;
    }
    std::unique_lock<CatalogueDb> user;
    if (!takeCatalogue(user, "search"))
        return;
    m_search = Search{statement, ui->EditBox18->text()};
    // A query that fails leaves an empty list; a team's server says why.
    const bool read = m_db.OpenQuery(*statement, {DbParam::text(m_search->text)});
    FillHistoryList();
    if (!read)
        reportFailure(QStringLiteral("本次搜索未能完成"));
}

void HistoryPage::ShowOrderRemarks()
{
    const QString id = currentOrderId();
    if (id.isEmpty())
        return;
    std::unique_lock<CatalogueDb> user;
    if (!takeCatalogue(user, "showing the remarks"))
        return;
    if (!m_db.OpenQuery(CatalogueQueries::kOrderRemarks, {DbParam::integerFromText(id)}) &&
        m_db.lastFailure() != DbFailure::None) {
        reportFailure(QStringLiteral("订单说明未能读取"));
        return;
    }
    QString remarks;
    m_db.ReadText("Remarks", remarks);
    m_shell.statusLine()->setText(QStringLiteral("订单说明：") + remarks);
    m_db.CloseQuery();
}

void HistoryPage::ShowHistoryMenu(const QPoint& globalPosition)
{
    m_menuOrderId = currentOrderId();
    if (!m_menuOrderId.isEmpty())
        m_historyMenu->popup(globalPosition);
}

void HistoryPage::DeleteHistoryOrder()
{
    deleteOrder(currentOrderId());
}

void HistoryPage::deleteOrder(const QString& id)
{
    if (id.isEmpty())
        return;
    if (ShowMessage(QStringLiteral("警告"),
                    QStringLiteral("数据将永久性删除并且不可恢复，确认要删除吗？"), ErrorIcon,
                    ConfirmAndCancel, 390) != 1)
        return;

    bool deleted = false;
    {
        std::unique_lock<CatalogueDb> user;
        // The ID is bound as a number: the list's text never becomes part of the statement.
        deleted =
            takeCatalogue(user, "deletion") &&
            m_db.ExecuteStatement(CatalogueQueries::kDeleteOrder, {DbParam::integerFromText(id)},
                                  CatalogueDb::Changes::AtLeastOneRow);
    }
    if (!deleted) {
        m_shell.statusLine()->setText(deleteFailedText(m_db.lastFailure()));
        return;
    }
    m_shell.navigate(Page::History); // reloads the list
    m_shell.statusLine()->setText(QStringLiteral(" 删除数据成功"));
}

void HistoryPage::ExportHistory()
{
    // Events are processed while exporting, so the menu can be used again meanwhile.
    if (m_exporting)
        return;
    SaveDialogRequest request{
        QStringLiteral("导出 Excel 文件"), {kXlsFilter, kXlsxFilter}, {}, kXlsFilter};
    if (!runSaveDialog(this, request))
        return;
    const ExportTarget target = exportTarget(request.fileName, request.selectedFilter);
    m_exporting = true;
    const auto done = qScopeGuard([this] { m_exporting = false; });

    // A copy of the list as it is now, taken before the first event is handled: a search or a
    // deletion meanwhile reloads the list, not what is written.
    const ReportListModel& model = *ui->ListView2->listModel();
    const CellTable listed = model.table();
    const int rows = int(listed.rowCount());
    QLabel* status = m_shell.statusLine();
    if (!target.xlsx && rows + 1 > XlsWriter::kMaxRows) {
        qCWarning(lcExport).nospace() << "cannot export " << target.path << ": " << rows
                                      << " orders do not fit an .xls sheet";
        status->setText(
            QStringLiteral(" 导出失败：.xls 文件最多容纳 65535 条订单，请导出为 .xlsx 文件。"));
        return;
    }
    HistoryTable table;
    table.reserve(size_t(rows) + 1);
    QStringList titles;
    for (const ReportListModel::Column& column : model.columns())
        titles << column.title;
    table.push_back(std::move(titles));
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < listed.columnCount(); ++c)
            cells << listed.display(r, c);
        table.push_back(std::move(cells));
        QCoreApplication::processEvents();
    }

    const bool existed = QFileInfo::exists(target.path);
    XlsWriter* writer = processState().xlsWriter.get();
    QList<int> widths;
    for (const ReportListModel::Column& column : kHistoryColumns)
        widths << column.width;
    if (!target.xlsx && !writer)
        qCWarning(lcExport).nospace()
            << "cannot export " << target.path << ": the .xls writer is missing";
    const bool saved = target.xlsx ? saveXlsxTable(table, target.path, widths)
                                   : writer && writer->ExportTable(table, target.path);
    // A failed export must not pass for done; a finished one clears an earlier failure's text
    // from the page's status line.
    const int lossy = !saved || target.xlsx ? 0 : writer->textsWithLostCharacters();
    if (!saved) {
        status->setText(existed ? QStringLiteral(" 导出失败：无法写入该文件，原有文件未改动。")
                                : QStringLiteral(" 导出失败：无法写入该文件。"));
    } else if (lossy > 0) {
        qCWarning(lcExport).nospace()
            << "exported " << target.path << ", but characters GBK lacks became \"?\" in " << lossy
            << " of its texts";
        status->setText(QStringLiteral(
            " 导出完成，但 .xls 文件无法保存部分字符，请导出为 .xlsx 文件以保留全部字符。"));
    } else if (m_shell.currentPage() == Page::History) {
        status->setText(pageCaption(Page::History));
    }
    // Freeing a hundred thousand rows in one go would pause the window too.
    while (!table.empty()) {
        table.pop_back();
        if (table.size() % 4096 == 0)
            QCoreApplication::processEvents();
    }
}
