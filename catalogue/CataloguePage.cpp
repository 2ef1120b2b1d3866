#include "CataloguePage.h"

#include "CatalogueDb.h"
#include "Numbers.h"
#include "ProcessState.h"
#include "ReportListView.h"
#include "Shell.h"
#include "ui_CataloguePage.h"

#include <QLabel>
#include <QMenu>

#include <mutex>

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

// Every search lists all columns of products; only the condition differs.
QString searchStatement(const QString& condition)
{
    return QStringLiteral("select * from products where %1 order by model, price").arg(condition);
}

void fillNumberList(CatalogueDb& db, QComboBox* list, const QString& field)
{
    const int n =
        db.QueryCount(QStringLiteral("select distinct %1 from products order by %1").arg(field));
    double value = 0;
    for (int i = 1; i <= n; ++i) {
        db.ReadReal(field, value);
        list->addItem(formatReal(value));
        db.MoveNext();
    }
}

} // namespace

CataloguePage::CataloguePage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::CataloguePage>()), m_shell(shell),
      m_db(shell.catalogue())
{
    ui->setupUi(this);
    ui->ListView1->setColumns(kResultColumns);
    ui->picbtn->setPictureFiles(QStringLiteral(":/main/search-normal.png"),
                                QStringLiteral(":/main/search-hover.png"),
                                QStringLiteral(":/main/search-hover.png"));

    connect(ui->picbtn, &QAbstractButton::clicked, this, &CataloguePage::SearchCatalogue);
    for (QComboBox* filter : {ui->combox1, ui->combox2, ui->combox3}) {
        filter->setCompleter(nullptr); // the search reads the text as typed
        connect(filter, &QComboBox::activated, this, &CataloguePage::SearchCatalogue);
    }
    buildResultMenu();
    connect(ui->ListView1, &ReportListView::rightClicked, this, [this](const QPoint& position) {
        if (ui->ListView1->currentRow() != -1)
            m_resultMenu->popup(position);
    });
}

CataloguePage::~CataloguePage() = default;

void CataloguePage::buildResultMenu()
{
    m_resultMenu = new QMenu(QStringLiteral("del"), this);
    m_resultMenu->setObjectName(QStringLiteral("del"));
    for (const QString& item :
         {QStringLiteral("税前价格"), QStringLiteral("最高限价"), QStringLiteral("复制价格"),
          QStringLiteral("复制型号"), QStringLiteral("格式复制")})
        m_resultMenu->addAction(item);
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("在线订购"));
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("修改数据"));
    m_resultMenu->addAction(QStringLiteral("添加数据"));
    m_resultMenu->addSeparator();
    m_resultMenu->addAction(QStringLiteral("删除数据"));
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

void CataloguePage::FillFilterLists()
{
    std::unique_lock user(m_db, std::try_to_lock);
    if (!user)
        return;
    for (QComboBox* filter : {ui->combox1, ui->combox2, ui->combox3})
        filter->clear();

    fillNumberList(m_db, ui->combox3, QStringLiteral("capacity"));
    fillNumberList(m_db, ui->combox2, QStringLiteral("voltage"));
    const int n =
        m_db.QueryCount(QStringLiteral("select distinct class from products order by class"));
    QString klass;
    for (int i = 1; i <= n; ++i) {
        m_db.ReadText("class", klass);
        ui->combox1->addItem(klass);
        m_db.MoveNext();
    }
    // Appending made the first items current; the filters start empty, and the
    // class reads "片式" whether or not the list holds it.
    for (QComboBox* filter : {ui->combox1, ui->combox2, ui->combox3}) {
        filter->setCurrentIndex(-1);
        filter->clearEditText();
    }
    ui->combox1->setEditText(QStringLiteral("片式"));
    m_db.CloseQuery();
}

void CataloguePage::SearchCatalogue()
{
    const QString klass = ui->combox1->currentText();
    const QString capacity = ui->combox3->currentText();
    const QString voltage = ui->combox2->currentText();
    const bool c = !klass.isEmpty(), p = !capacity.isEmpty(), v = !voltage.isEmpty();

    QString statement;
    DbParams params;
    if (c && p && v) {
        statement = searchStatement(QStringLiteral("class = ? and capacity = ? and voltage = ?"));
        params = {DbParam::text(klass), DbParam::realFromText(capacity),
                  DbParam::realFromText(voltage)};
    } else if (c && p) {
        statement = searchStatement(QStringLiteral("class = ? and capacity = ?"));
        params = {DbParam::text(klass), DbParam::realFromText(capacity)};
    } else if (c && v) {
        statement = searchStatement(QStringLiteral("class = ? and voltage = ?"));
        params = {DbParam::text(klass), DbParam::realFromText(voltage)};
    } else if (v && p) {
        statement = searchStatement(QStringLiteral("voltage = ? and capacity = ?"));
        params = {DbParam::realFromText(voltage), DbParam::realFromText(capacity)};
    } else {
        return;
    }

    std::unique_lock user(m_db, std::try_to_lock);
    if (!user)
        return;
    m_db.OpenQuery(statement, params);
    // A filter that is no number fails the query; the user sees that nothing matched.
    processState().LastSearchCount = qMax(0, m_db.RecordCount());
    m_shell.statusLine()->setText(
        QStringLiteral(" 当前共搜索到 %1 个型号。").arg(processState().LastSearchCount));
    FillResultList();
}

void CataloguePage::FillResultList()
{
    showResultRows(readResultRows(m_db));
}

std::vector<QStringList> CataloguePage::readResultRows(CatalogueDb& db,
                                                       const std::atomic<bool>* stop)
{
    std::vector<QStringList> rows;
    const int n = db.RecordCount();
    rows.reserve(size_t(qMax(0, n)));
    db.MoveFirst();
    // Declared once: a field that cannot be read repeats the previous record's value.
    QString klass, model, caseCode, rank;
    double capacity = 0, voltage = 0, esr = 0, price = 0;
    int productId = 0;
    for (int i = 1; i <= n; ++i) {
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        db.ReadText("class", klass);
        db.ReadText("model", model);
        db.ReadReal("capacity", capacity);
        db.ReadReal("voltage", voltage);
        db.ReadText("sizes", caseCode);
        db.ReadReal("esr", esr);
        db.ReadText("rank", rank);
        db.ReadReal("price", price);
        db.ReadInteger("productId", productId);
        rows.push_back({klass, model, formatReal(capacity), formatReal(voltage), caseCode,
                        formatReal(esr), rank, formatReal(price), QString::number(productId)});
        db.MoveNext();
    }
    db.CloseQuery();
    return rows;
}

void CataloguePage::showResultRows(std::vector<QStringList>&& rows)
{
    ReportListView* list = ui->ListView1;
    list->deleteAllRows();
    list->setRedraw(false);
    list->appendRows(std::move(rows));
    list->setRedraw(true);
}
