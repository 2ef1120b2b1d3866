#include "CataloguePage.h"

#include "AddRecordWindow.h"
#include "ApplicationCheckWindow.h"
#include "CaseDrawingWindow.h"
#include "CaseSizeTable.h"
#include "CatalogueDb.h"
#include "CatalogueQueries.h"
#include "CatalogueWatcher.h"
#include "DbFailure.h"
#include "EditModes.h"
#include "EditRecordWindow.h"
#include "LogCategories.h"
#include "Numbers.h"
#include "OutboxCourier.h"
#include "PartsListWindow.h"
#include "PictureBox.h"
#include "Pictures.h"
#include "PriceTools.h"
#include "ProcessState.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RowColors.h"
#include "RunDirectory.h"
#include "Shell.h"
#include "ShowMessage.h"
#include "ui_CataloguePage.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

#include <cmath>
#include <mutex>
#include <optional>

namespace {

// The result list's columns: title, width, and the products field each shows.
const QList<ReportListModel::Column> kResultColumns = {
    {QStringLiteral("介质类型"), 68},
    {QStringLiteral("电容型号"), 65},
    {QStringLiteral("电容容量(μF)"), 90},
    {QStringLiteral("额定耐压(V)"), 80},
    {QStringLiteral("壳号"), 50},
    {QStringLiteral("ESR(Ω)"), 60},
    {QStringLiteral("电容等级"), 70},
    {QStringLiteral("税后价"), 50},
    {QStringLiteral("ID"), 0},
};

// The grades marked after a search: the first row of each, white on its colour.
constexpr ColorRef kMarkText = 0xFFFFFF;
constexpr ColorRef kMilitaryBack = 0x8050FF; // pink-red
constexpr ColorRef kSpecialBack = 0x00D8D8;  // olive
constexpr int kGradeColumn = 6;

const QString kNoPriceTitle = QStringLiteral("对不起！");
const QString kNoPriceText = QStringLiteral("目前不包含该产品的报价。");

void fillNumberList(CatalogueDb& db, QComboBox* list, const CatalogueQueries::Statement& query,
                    const QString& field)
{
    const int n = db.QueryCount(query);
    QStringList items;
    double value = 0;
    for (int i = 1; i <= n; ++i) {
        db.ReadReal(field, value);
        items << formatReal(value);
        db.MoveNext();
    }
    list->addItems(items); // one insertion, not one per item
}

// The fields FillResultList reads of each record, in the list's column order.
const std::vector<CatalogueDb::FieldRead> kResultFields = {
    {"class", CellTable::Kind::Text},        {"model", CellTable::Kind::Text},
    {"capacity", CellTable::Kind::Real},     {"voltage", CellTable::Kind::Real},
    {"sizes", CellTable::Kind::Text},        {"esr", CellTable::Kind::Real},
    {"rank", CellTable::Kind::Text},         {"price", CellTable::Kind::Real},
    {"productId", CellTable::Kind::Integer},
};

// A name without folders or a drive: one file in the folder it is looked up in.
bool isPlainFileName(const QString& name)
{
    static const QRegularExpression kPathCharacters(QStringLiteral("[/\\\\:\\x{0}]"));
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(kPathCharacters);
}

constexpr int kIdColumn = 8;

// A number of the list: a catalogue value as it is, a text (a row given as texts) as it reads;
// nothing for an empty cell or one that is no number, which the check reports for the row.
std::optional<double> listedNumber(const CellTable& rows, qsizetype row, int column)
{
    const CellTable::Cell cell = rows.cell(row, column);
    if (cell.kind() == CellTable::Kind::Real && std::isfinite(cell.toReal()))
        return cell.toReal();
    double value = 0;
    if (!parseRealStrict(rows.display(cell), &value))
        return std::nullopt;
    return value;
}

// A listed product for the application check, in the result list's columns.
CheckProduct checkProduct(const CellTable& rows, qsizetype row)
{
    CheckProduct p;
    p.productClass = rows.display(row, 0);
    p.model = rows.display(row, 1);
    p.capacity = listedNumber(rows, row, 2).value_or(0.0);
    p.voltage = listedNumber(rows, row, 3);
    p.caseCode = rows.display(row, 4);
    p.esr = listedNumber(rows, row, 5);
    p.grade = rows.display(row, kGradeColumn);
    const CellTable::Cell id = rows.cell(row, kIdColumn);
    p.productId =
        id.kind() == CellTable::Kind::Integer ? id.toInteger() : rows.display(id).toLongLong();
    return p;
}

} // namespace

CataloguePage::CataloguePage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::CataloguePage>()), m_shell(shell),
      m_db(shell.catalogue())
{
    ui->setupUi(this);
    keepLongTexts(this);
    ui->ListView1->setColumns(kResultColumns);
    ui->picbtn->setPictureFiles(QStringLiteral(":/main/search-normal.png"),
                                QStringLiteral(":/main/search-hover.png"),
                                QStringLiteral(":/main/search-hover.png"));

    connect(ui->picbtn, &QAbstractButton::clicked, this, &CataloguePage::SearchCatalogue);
    for (QComboBox* filter : {ui->combox1, ui->combox2, ui->combox3}) {
        filter->setCompleter(nullptr); // the search reads the text as typed
        // A pick searches; typing waits for the search button. QComboBox would report the
        // item equal to the typed text as activated when the field loses focus or on Enter.
        disconnect(filter->lineEdit(), &QLineEdit::editingFinished, filter, nullptr);
        connect(filter, &QComboBox::activated, this, &CataloguePage::SearchCatalogue);
    }
    buildResultMenu();
    connect(ui->ListView1, &ReportListView::rightClicked, this, [this](const QPoint& position) {
        if (ui->ListView1->currentRow() != -1)
            m_resultMenu->popup(position);
    });
    // Clicks anywhere in the list count, also below the last row.
    ui->ListView1->viewport()->installEventFilter(this);
}

CataloguePage::~CataloguePage() = default;

void CataloguePage::buildResultMenu()
{
    m_resultMenu = new QMenu(QStringLiteral("del"), this);
    m_resultMenu->setObjectName(QStringLiteral("del"));
    m_resultMenu->addAction(QStringLiteral("税前价格"), this, &CataloguePage::ShowPreTaxPrice);
    m_resultMenu->addAction(QStringLiteral("最高限价"), this, &CataloguePage::ShowMaxPrice);
    m_resultMenu->addAction(QStringLiteral("复制价格"), this, &CataloguePage::CopyPrice);
    m_resultMenu->addAction(QStringLiteral("复制型号"), this, &CataloguePage::CopyModel);
    m_resultMenu->addAction(QStringLiteral("格式复制"), this, &CataloguePage::CopyFormatted);
    m_resultMenu->addAction(QStringLiteral("应用校核…"), this,
                            &CataloguePage::OpenApplicationCheck);
    m_resultMenu->addAction(QStringLiteral("清单校核…"), this, [this] {
        PartsListWindow window(m_db, this);
        runRecordWindow(window);
    });
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("在线订购"), this, &CataloguePage::OrderFromRow);
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("修改数据"), this, &CataloguePage::OpenEditRecord);
    m_resultMenu->addAction(QStringLiteral("添加数据"), this, &CataloguePage::OpenAddRecord);
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("删除数据"), this, &CataloguePage::DeleteSelectedRecord);
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("关    于"), this,
                            [this] { m_shell.navigate(Page::About); });
}

ReportListView* CataloguePage::resultList() const
{
    return ui->ListView1;
}

void CataloguePage::focusCapacityFilter()
{
    ui->combox3->setFocus();
}

CatalogueWatcher* CataloguePage::watchTeamChanges()
{
    CatalogueWatcher* watcher = CatalogueWatcher::watch(m_db, this);
    if (!watcher)
        return nullptr;
    // Orders are the history page's to tell of.
    connect(watcher, &CatalogueWatcher::changedByOthers, this,
            [this](CatalogueWatcher::Change change) {
                if (change == CatalogueWatcher::Change::Products)
                    notify(QStringLiteral("目录已由他人更新，点击搜索查看最新数据。"));
            });
    // Hearing the server again is the sign it is back: the orders that waited for it go out.
    connect(watcher, &CatalogueWatcher::listeningChanged, this, [this](bool listening) {
        if (listening)
            OutboxCourier::deliverInBackground(m_db, this);
    });
    // A moment's deafness (a dropped connection made again at once) is not worth a word.
    connect(watcher, &CatalogueWatcher::mayHaveMissedChanges, this, [this](bool forLong) {
        if (forLong)
            notify(QStringLiteral(
                "与服务器的更新通知曾中断，他人的修改可能未显示，点击搜索查看最新数据。"));
    });
    return watcher;
}

void CataloguePage::notify(const QString& notice)
{
    if (m_shell.currentPage() == Page::Catalogue) {
        m_shell.statusLine()->setText(notice);
        m_heldNotice.clear();
    } else {
        m_heldNotice = notice;
    }
}

void CataloguePage::showHeldNotice()
{
    if (m_heldNotice.isEmpty())
        return;
    m_shell.statusLine()->setText(m_heldNotice);
    m_heldNotice.clear();
}

void CataloguePage::FillFilterLists()
{
    auto user = tryTakeCatalogue(m_db, "filling the filter lists");
    if (!user)
        return;
    for (QComboBox* filter : {ui->combox1, ui->combox2, ui->combox3})
        filter->clear();

    // A list the server did not give stays empty; the status line says why.
    DbFailure failure = DbFailure::None;
    const auto noteFailure = [&] {
        if (failure == DbFailure::None)
            failure = m_db.lastFailure();
    };
    fillNumberList(m_db, ui->combox3, CatalogueQueries::kCapacityList, QStringLiteral("capacity"));
    noteFailure();
    fillNumberList(m_db, ui->combox2, CatalogueQueries::kVoltageList, QStringLiteral("voltage"));
    noteFailure();
    const int n = m_db.QueryCount(CatalogueQueries::kClassList);
    noteFailure();
    QStringList classes;
    QString klass;
    for (int i = 1; i <= n; ++i) {
        m_db.ReadText("class", klass);
        classes << klass;
        m_db.MoveNext();
    }
    ui->combox1->addItems(classes);
    // Appending made the first items current; the filters start empty, and the
    // class reads "片式" whether or not the list holds it.
    for (QComboBox* filter : {ui->combox1, ui->combox2, ui->combox3}) {
        filter->setCurrentIndex(-1);
        filter->clearEditText();
    }
    ui->combox1->setEditText(QStringLiteral("片式"));
    m_db.CloseQuery();
    if (failure != DbFailure::None)
        m_shell.statusLine()->setText(
            failedActionText(failure, QStringLiteral("筛选列表未能读取")));
}

void CataloguePage::SearchCatalogue()
{
    runSearch();
}

bool CataloguePage::runSearch()
{
    const QString klass = ui->combox1->currentText();
    const QString capacity = ui->combox3->currentText();
    const QString voltage = ui->combox2->currentText();
    const bool c = !klass.isEmpty(), p = !capacity.isEmpty(), v = !voltage.isEmpty();

    const CatalogueQueries::Statement* statement = nullptr;
    DbParams params;
    if (c && p && v) {
        statement = &CatalogueQueries::kByClassCapacityVoltage;
        params = {DbParam::text(klass), DbParam::realFromText(capacity),
                  DbParam::realFromText(voltage)};
    } else if (c && p) {
        statement = &CatalogueQueries::kByClassCapacity;
        params = {DbParam::text(klass), DbParam::realFromText(capacity)};
    } else if (c && v) {
        statement = &CatalogueQueries::kByClassVoltage;
        params = {DbParam::text(klass), DbParam::realFromText(voltage)};
    } else if (v && p) {
        statement = &CatalogueQueries::kByVoltageCapacity;
        params = {DbParam::realFromText(voltage), DbParam::realFromText(capacity)};
    } else {
        return false;
    }

    auto user = tryTakeCatalogue(m_db, "searching");
    if (!user)
        return false;
    const bool read = m_db.OpenQuery(*statement, params);
    if (!read && m_db.lastFailure() != DbFailure::None) {
        // Not "0 found": the server did not answer the search, and the user is told why.
        processState().LastSearchCount = 0;
        m_db.CloseQuery();
        ui->ListView1->deleteAllRows();
        m_shell.statusLine()->setText(
            failedActionText(m_db.lastFailure(), QStringLiteral("本次搜索未能完成")));
        return true;
    }
    // A filter that is no number fails the query; the user sees that nothing matched.
    processState().LastSearchCount = qMax(0, m_db.RecordCount());
    m_shell.statusLine()->setText(
        QStringLiteral(" 当前共搜索到 %1 个型号。").arg(processState().LastSearchCount));
    FillResultList();
    user.unlock();
    HighlightGradeRows();
    return true;
}

void CataloguePage::FillResultList()
{
    showResultRows(readResultRows(m_db));
}

CellTable CataloguePage::readResultRows(CatalogueDb& db, const std::atomic<bool>* stop)
{
    if (stop && stop->load(std::memory_order_relaxed)) {
        db.CloseQuery();
        return CellTable(int(kResultFields.size()));
    }
    // Every record's nine fields, as a counted loop of reads gives them: a
    // field that cannot be read repeats the previous record's value.
    return db.TakeRows(kResultFields);
}

void CataloguePage::showResultRows(CellTable&& rows)
{
    ReportListView* list = ui->ListView1;
    list->deleteAllRows();
    list->setRedraw(false);
    list->appendTable(std::move(rows));
    list->setRedraw(true);
}

void CataloguePage::showResultRows(std::vector<QStringList>&& rows)
{
    ReportListView* list = ui->ListView1;
    list->deleteAllRows();
    list->setRedraw(false);
    list->appendRows(std::move(rows));
    list->setRedraw(true);
}

void CataloguePage::HighlightGradeRows()
{
    ReportListView* list = ui->ListView1;
    ClearRowColors(list);
    const int military = list->findRow(0, kGradeColumn, QStringLiteral("军"));
    const int special = list->findRow(0, kGradeColumn, QStringLiteral("七"));
    SetRowColor(list, military, kMarkText, kMilitaryBack);
    SetRowColor(list, special, kMarkText, kSpecialBack);
}

int CataloguePage::selectedRow() const
{
    const int row = ui->ListView1->currentRow();
    return row >= 0 && ui->ListView1->isRowSelected(row) ? row : -1;
}

bool CataloguePage::eventFilter(QObject* watched, QEvent* event)
{
    const bool click = event->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (watched == ui->ListView1->viewport() && (click || doubleClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The view selects on the press, so the row under a click is selected by now.
        if (click)
            ShowCaseSize();
        else
            OpenCaseDrawing();
    }
    return QWidget::eventFilter(watched, event);
}

void CataloguePage::ShowCaseSize()
{
    QLabel* status = m_shell.statusLine();
    QPalette red = status->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    status->setPalette(red);

    const int row = selectedRow();
    if (row < 0)
        return;
    const ReportListView* list = ui->ListView1;
    if (const auto text = caseSizeStatus(list->cellText(row, 1), list->cellText(row, 4)))
        status->setText(*text);
}

void CataloguePage::OpenCaseDrawing()
{
    const int row = selectedRow();
    const QString model = ui->ListView1->cellText(row, 1);
    QString& path = processState().CaseDrawingPath;
    path = runPath(QStringLiteral("\\images\\") + model + QStringLiteral(".jpg"));
    if (model.isEmpty())
        return;
    // Anyone can edit a model: it names a picture in images, never a path to one elsewhere.
    if (!isPlainFileName(model)) {
        qCWarning(lcDb) << "no case drawing for model" << model << "- it is no plain file name";
        path.clear();
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMessage(QStringLiteral("Sorry!!"),
                    QStringLiteral("正在完善当前元件图例，请参阅其它同型号图例！"), InformationIcon,
                    ConfirmOnly, 390);
        return;
    }

    // Before the viewer opens: the wait keeps the window responsive, and the
    // viewer could be closed meanwhile.
    m_shell.waitForCatalogue();
    // One viewer at a time: an open one is re-titled and refilled.
    if (!CaseDrawingWindow::find())
        (new CaseDrawingWindow(window()))->show();
    CaseDrawingWindow* viewer = CaseDrawingWindow::find();
    if (!viewer)
        return;
    viewer->setWindowTitle(model + QLatin1Char(' ') + ui->ListView1->cellText(row, 4) +
                           QStringLiteral("号壳具体尺寸  －  Teslune"));
    FillCaseDrawing(*viewer);
}

void CataloguePage::FillCaseDrawing(CaseDrawingWindow& viewer)
{
    viewer.showMaximized();

    QByteArray picture;
    QFile file(processState().CaseDrawingPath);
    if (file.open(QIODevice::ReadOnly))
        picture = file.readAll();
    file.close();
    viewer.picture()->setPicture(QPixmap::fromImage(decodePicture(picture)));

    const int row = selectedRow();
    const QString model = ui->ListView1->cellText(row, 1);
    const QString caseCode = ui->ListView1->cellText(row, 4);
    ReportListView* dimensions = viewer.dimensionList();

    auto user = tryTakeCatalogue(m_db, "reading a case's dimensions");
    int n = -1;
    if (user) {
        if (!m_db.OpenQuery(CatalogueQueries::kCaseSizes,
                            {DbParam::text(model), DbParam::text(caseCode)}) &&
            m_db.lastFailure() != DbFailure::None)
            m_shell.statusLine()->setText(
                failedActionText(m_db.lastFailure(), QStringLiteral("尺寸数据未能读取")));
        m_db.MoveFirst();
        n = m_db.RecordCount();
    }
    dimensions->deleteAllRows();
    if (n <= 0) {
        dimensions->appendRows(
            {{QStringLiteral("暂时没有详细数据"), QStringLiteral("可参考军品级参数"), QString()}});
        return;
    }
    std::vector<QStringList> rows;
    QString name;
    double value = 0, tolerance = 0;
    for (int i = 1; i <= n; ++i) {
        m_db.ReadText("itemName", name);
        m_db.ReadReal("itemValue", value);
        m_db.ReadReal("errorRange", tolerance);
        rows.push_back({name, formatReal(value), formatReal(tolerance)});
        m_db.MoveNext();
    }
    // The result stays open; the next query replaces it.
    dimensions->appendRows(std::move(rows));
}

void CataloguePage::OpenApplicationCheck()
{
    const CellTable& rows = ui->ListView1->listModel()->table();
    std::vector<CheckProduct> listed;
    listed.reserve(size_t(rows.rowCount()));
    for (qsizetype row = 0; row < rows.rowCount(); ++row)
        listed.push_back(checkProduct(rows, row));
    ApplicationCheckWindow window(m_db, std::move(listed), this);
    runRecordWindow(window);
}

void CataloguePage::OpenEditRecord()
{
    const int row = selectedRow();
    const CellTable& listed = ui->ListView1->listModel()->table();
    CellTable product(listed.columnCount());
    if (row >= 0)
        product.appendRow(listed, row);
    // Other pages read the selected product from the process-wide slots.
    auto& selected = processState().SelectedProduct;
    for (int slot = 1; slot <= 9; ++slot)
        selected[size_t(slot)] = row >= 0 ? listed.display(row, slot - 1) : QString();

    if (m_shell.currentPage() != Page::Catalogue) {
        ShowMessage(QStringLiteral("Sorry!!"), QStringLiteral("修改电容器请切换至“电容速查”栏！"),
                    ErrorIcon, ConfirmOnly);
        return;
    }
    if (product.rowCount() == 0 || product.display(0, kIdColumn).isEmpty()) {
        ShowMessage(QStringLiteral("修改错误"),
                    QStringLiteral("修改数据前，请先从列表中选中要修改的条目。"), ErrorIcon,
                    ConfirmOnly, 380);
        return;
    }
    m_shell.waitForCatalogue();
    EditRecordWindow editor(m_db, std::move(product), m_shell.statusLine(), window());
    runRecordWindow(editor);
    // The window is closing: show the change, if the last save made one.
    if (editor.lastSaveSucceeded() && !runSearch())
        relistRow(row);
}

void CataloguePage::OpenAddRecord()
{
    if (m_shell.currentPage() != Page::Catalogue) {
        ShowMessage(QStringLiteral("Sorry!!"), QStringLiteral("添加电容器请切换至“电容速查”栏！"),
                    ErrorIcon, ConfirmOnly);
        return;
    }
    m_shell.waitForCatalogue();
    AddRecordWindow adder(m_db, m_shell.statusLine(), window());
    connect(&adder, &AddRecordWindow::addTried, this, &CataloguePage::FillFilterLists);
    runRecordWindow(adder);
}

void CataloguePage::DeleteSelectedRecord()
{
    const int row = selectedRow();
    QString& productId = processState().SelectedProduct[9];
    productId = ui->ListView1->cellText(row, 8);
    if (productId.isEmpty())
        return;
    if (ShowMessage(QStringLiteral("警告"),
                    QStringLiteral("数据将永久性删除并且不可恢复，确认要删除吗？"), QuestionIcon,
                    ConfirmAndCancel, 390) != 1)
        return;

    m_shell.waitForCatalogue();
    bool deleted = false;
    {
        // The product may be gone, removed by another copy of the program.
        if (auto user = tryTakeCatalogue(m_db, "deleting a product"))
            deleted = m_db.ExecuteStatement(CatalogueQueries::kDeleteProduct,
                                            {DbParam::integerFromText(productId)},
                                            CatalogueDb::Changes::AtLeastOneRow);
    }
    if (!deleted) {
        m_shell.statusLine()->setText(deleteFailedText(m_db.lastFailure()));
        return;
    }
    // With fewer than two filters there is no search to run; the list must
    // still not offer the deleted product.
    if (!runSearch())
        relistRow(row);
    m_shell.statusLine()->setText(QStringLiteral(" 删除数据成功"));
}

void CataloguePage::relistRow(int row)
{
    ReportListView* list = ui->ListView1;
    CellTable current;
    {
        auto user = tryTakeCatalogue(m_db, "reading a changed product again");
        if (!user)
            return;
        m_db.OpenQuery(CatalogueQueries::kProductById,
                       {DbParam::integerFromText(list->cellText(row, 8))});
        current = readResultRows(m_db);
    }
    CellTable rows(list->listModel()->table().columnCount());
    const CellTable& listed = list->listModel()->table();
    for (int r = 0; r < list->rowCount(); ++r) {
        if (r != row)
            rows.appendRow(listed, r);
        else if (current.rowCount() > 0)
            rows.appendRow(current, 0);
    }
    showResultRows(std::move(rows));
    list->setCurrentRow(current.rowCount() == 0 ? -1 : row);
    // Marks are row numbers: after a dropped row they move up with the rows below.
    if (ClearRowColors(list))
        HighlightGradeRows();
}

PricedRow CataloguePage::selectedPricedRow() const
{
    const int row = selectedRow();
    const ReportListView* list = ui->ListView1;
    return {list->cellText(row, 1), list->cellText(row, 2), list->cellText(row, 3),
            list->cellText(row, 4), list->cellText(row, 6), list->cellText(row, 7)};
}

void CataloguePage::ShowPreTaxPrice()
{
    const PricedRow row = selectedPricedRow();
    const float price = preTaxPrice(row.price);
    if (isNoPrice(price)) {
        ShowMessage(kNoPriceTitle, kNoPriceText, InformationIcon, ConfirmOnly, 270);
        return;
    }
    ShowMessage(QStringLiteral("税前价格"), preTaxPriceText(row, price), InformationIcon,
                ConfirmOnly, 300, 170);
}

void CataloguePage::ShowMaxPrice()
{
    const PricedRow row = selectedPricedRow();
    const float price = maxPrice(row.price);
    if (row.grade != QStringLiteral("军品级")) {
        ShowMessage(QStringLiteral("注意："), QStringLiteral("最高限价仅对军品级元件有效！"),
                    InformationIcon, ConfirmOnly, 290);
        return;
    }
    if (isNoPrice(price)) {
        ShowMessage(kNoPriceTitle, kNoPriceText, InformationIcon, ConfirmOnly, 280);
        return;
    }
    ShowMessage(QStringLiteral("最高限价仅限军品"), maxPriceText(row, price), InformationIcon,
                ConfirmOnly, 300, 170);
}

void CataloguePage::CopyPrice()
{
    const PricedRow row = selectedPricedRow();
    if (isNoPrice(parseReal(row.price))) {
        ShowMessage(kNoPriceTitle, kNoPriceText, InformationIcon, ConfirmOnly, 270);
        return;
    }
    QGuiApplication::clipboard()->setText(row.price); // as shown, not reformatted
}

void CataloguePage::CopyModel()
{
    QGuiApplication::clipboard()->setText(modelCopyText(selectedPricedRow()));
}

void CataloguePage::CopyFormatted()
{
    QGuiApplication::clipboard()->setText(formattedCopyText(selectedPricedRow()));
}

void CataloguePage::OrderFromRow()
{
    emit orderRequested(orderModelText(selectedPricedRow()));
}
