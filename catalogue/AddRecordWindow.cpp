#include "AddRecordWindow.h"

#include "CatalogueDb.h"
#include "DbFailure.h"
#include "LogCategories.h"
#include "RecordWindow.h"
#include "ShowMessage.h"
#include "ui_AddRecordWindow.h"

#include <QLabel>
#include <QUuid>

#include <limits>

AddRecordWindow::AddRecordWindow(CatalogueDb& db, QLabel* statusLine, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::AddRecordWindow>()), m_db(db),
      m_statusLine(statusLine)
{
    ui->setupUi(this);
    skinRecordWindow(*this, QStringLiteral("添 加"));
    connect(ui->picbtnn, &QAbstractButton::clicked, this, &AddRecordWindow::AddRecord);
    InitAddRecord();
}

AddRecordWindow::~AddRecordWindow() = default;

void AddRecordWindow::InitAddRecord()
{
    ui->combox1->setFocus();
    if (auto user = tryTakeCatalogue(m_db, "filling the add window's lists"))
        FillRecordLists(m_db, ui->combox1, ui->combox2, ui->combox3);
}

void AddRecordWindow::AddRecord()
{
    // The fields in the order they are checked, each with its message and the
    // message's width. Blanks count as filled.
    struct RequiredField
    {
        QString text;
        QString message;
        int width;
    };
    const RequiredField required[] = {
        {ui->combox1->currentText(), QStringLiteral("请选择‘介质类型’！"), 250},
        {ui->combox2->currentText(), QStringLiteral("请选择‘电容型号’！"), 250},
        {ui->editbox3->text(), QStringLiteral("请输入‘电容容量’！"), 250},
        {ui->editbox4->text(), QStringLiteral("请输入‘额定耐压’！"), 250},
        {ui->editbox5->text(), QStringLiteral("请输入‘壳号’！"), 220},
        {ui->editbox6->text(), QStringLiteral("请输入‘ESR’！"), 210},
        {ui->combox3->currentText(), QStringLiteral("请选择‘电容等级’！"), 250},
    };
    for (const RequiredField& field : required) {
        if (field.text.isEmpty()) {
            ShowMessage(QStringLiteral("录入错误"), field.message, ErrorIcon, ConfirmOnly,
                        field.width);
            return;
        }
    }
    if (ui->editbox8->text().isEmpty())
        ui->editbox8->setText(QStringLiteral("0"));

    bool added = false;
    const QString problem = recordNumbersProblem(ui->editbox3->text(), ui->editbox4->text(),
                                                 ui->editbox6->text(), ui->editbox8->text());
    if (!problem.isEmpty()) {
        qCWarning(lcDb).noquote() << "product not added:" << problem;
    } else if (auto user = tryTakeCatalogue(m_db, "adding a product")) {
        DbParams fields = {DbParam::text(ui->combox1->currentText()),
                           DbParam::text(ui->combox2->currentText()),
                           DbParam::realFromText(ui->editbox3->text()),
                           DbParam::realFromText(ui->editbox4->text()),
                           DbParam::text(ui->editbox5->text()),
                           DbParam::realFromText(ui->editbox6->text()),
                           DbParam::text(ui->combox3->currentText()),
                           DbParam::realFromText(ui->editbox8->text())};
        // The server numbers the product itself, so that two people adding at once get two
        // ids; the file's product gets the largest id plus one (1 in an empty table).
        qint64 largest = 0;
        if (!m_db.isServer()) {
            m_db.OpenQuery(CatalogueQueries::kLargestProductId);
            m_db.ReadInteger(0, largest);
            m_db.CloseQuery();
            if (largest < std::numeric_limits<qint64>::max())
                fields.insert(fields.begin(), DbParam::integer(largest + 1));
        }
        if (largest == std::numeric_limits<qint64>::max()) {
            qCWarning(lcDb) << "product not added: no id is left above" << largest;
        } else if (m_db.isServer() && m_db.serverKeepsAddKeys()) {
            // The same add tried again keeps its key: if the first try was done and only its
            // answer lost, the second adds nothing.
            const QStringList typed = typedFields();
            if (typed != m_lastFailedAdd.fields)
                m_lastFailedAdd = {typed, QUuid::createUuid().toString(QUuid::WithoutBraces)};
            fields.push_back(DbParam::text(m_lastFailedAdd.key));
            added = m_db.ExecuteStatement(CatalogueQueries::kAddProductOnce, fields);
            if (added)
                m_lastFailedAdd = {};
        } else {
            added = m_db.ExecuteStatement(CatalogueQueries::kAddProduct, fields);
        }
    }
    ui->lab10->setText(added ? QStringLiteral("添加型号成功！") : QStringLiteral("添加型号失败！"));
    // The window's own text stays; beside it, which field is wrong and what it needs.
    const QString advice = added ? QString()
                                 : recordNumbersAdvice(ui->editbox3->text(), ui->editbox4->text(),
                                                       ui->editbox6->text(), ui->editbox8->text());
    ui->lab10->setToolTip(advice);
    if (m_statusLine && !advice.isEmpty())
        m_statusLine->setText(advice);
    if (!added && m_statusLine && m_db.lastFailure() != DbFailure::None)
        m_statusLine->setText(failedActionText(m_db.lastFailure(), QStringLiteral("型号未添加")));
    emit addTried();
}

QStringList AddRecordWindow::typedFields() const
{
    return {ui->combox1->currentText(), ui->combox2->currentText(), ui->editbox3->text(),
            ui->editbox4->text(),       ui->editbox5->text(),       ui->editbox6->text(),
            ui->combox3->currentText(), ui->editbox8->text()};
}
