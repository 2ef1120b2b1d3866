#include "EditRecordWindow.h"

#include "CatalogueDb.h"
#include "LogCategories.h"
#include "RecordWindow.h"
#include "ui_EditRecordWindow.h"

#include <QLabel>

#include <mutex>

namespace {
const QString kSaved = QStringLiteral("数据更新成功!");
const QString kNotSaved = QStringLiteral("数据更新失败!");
const QString kNewerThanList = QStringLiteral(" 该型号已被他人修改，窗口中显示的是其最新数据。");
const QString kChangedMeanwhile =
    QStringLiteral(" 该型号刚被他人修改，未保存；窗口中已换为其最新数据，请核对后再保存。");
const QString kDeletedMeanwhile = QStringLiteral(" 该型号已被他人删除，未保存。");
} // namespace

EditRecordWindow::EditRecordWindow(CatalogueDb& db, CellTable product, QLabel* statusLine,
                                   QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::EditRecordWindow>()), m_db(db),
      m_listed(std::move(product)), m_statusLine(statusLine)
{
    ui->setupUi(this);
    skinRecordWindow(*this, QStringLiteral("保 存"));
    connect(ui->picbtnn, &QAbstractButton::clicked, this, &EditRecordWindow::SaveEditedRecord);
    connect(ui->editbox8, &QLineEdit::returnPressed, this, [this] {
        SaveEditedRecord();
        close();
    });
    InitEditRecord();
}

EditRecordWindow::~EditRecordWindow() = default;

void EditRecordWindow::InitEditRecord()
{
    ui->picbtn1->setEnabled(false);
    ui->picbtn2->setEnabled(false);

    // Each value as the list writes it.
    auto listed = [this](int column) {
        return m_listed.rowCount() > 0 ? m_listed.display(0, column) : QString();
    };
    showProduct(
        {listed(0), listed(1), listed(2), listed(3), listed(4), listed(5), listed(6), listed(7)});
    ui->labID->setText(listed(8));

    // The row is as old as the last search: the boxes show the product as it is now, so the
    // baseline of a save is what the user sees. When it cannot be read, the row is the baseline.
    if (auto user = tryTakeCatalogue(m_db, "filling the edit window's lists")) {
        FillRecordLists(m_db, ui->combox1, ui->combox2, ui->combox3);
        m_readProduct = shownProduct();
        const std::optional<QStringList> now = readProduct(CatalogueQueries::kProductById);
        if (now && !now->isEmpty() && *now != m_readProduct) {
            qCInfo(lcDb) << "product" << ui->labID->text()
                         << "changed since it was listed; the edit window shows it as it is now";
            m_readProduct = *now;
            showProduct(*now);
            say(kNewerThanList);
        }
    } else {
        m_readProduct = shownProduct();
    }

    // Typing replaces a short price.
    ui->editbox8->setFocus();
    ui->editbox8->setSelection(0, 10);
}

QStringList EditRecordWindow::shownProduct() const
{
    return {ui->combox1->currentText(), ui->combox2->currentText(), ui->editbox3->text(),
            ui->editbox4->text(),       ui->editbox5->text(),       ui->editbox6->text(),
            ui->combox3->currentText(), ui->editbox8->text()};
}

void EditRecordWindow::say(const QString& text)
{
    if (m_statusLine)
        m_statusLine->setText(text);
}

namespace {
// The fields the window edits, in the order of the result list's columns.
const char* const kEditedFields[] = {"class", "model", "capacity", "voltage",
                                     "sizes", "esr",   "rank",     "price"};
} // namespace

std::optional<QStringList> EditRecordWindow::readProduct(const CatalogueQueries::Statement& query)
{
    QStringList fields;
    if (!m_db.OpenQuery(query, {DbParam::integerFromText(ui->labID->text())}))
        return std::nullopt; // the layer has logged why
    if (m_db.RecordCount() < 1) {
        m_db.CloseQuery();
        return fields;
    }
    for (const char* name : kEditedFields) {
        QString value;
        m_db.ReadText(name, value);
        fields << value;
    }
    m_db.CloseQuery();
    return fields;
}

void EditRecordWindow::showProduct(const QStringList& fields)
{
    ui->combox1->setEditText(fields[0]);
    ui->combox2->setEditText(fields[1]);
    ui->editbox3->setText(fields[2]);
    ui->editbox4->setText(fields[3]);
    ui->editbox5->setText(fields[4]);
    ui->editbox6->setText(fields[5]);
    ui->combox3->setEditText(fields[6]);
    ui->editbox8->setText(fields[7]);
}

// Within one change: the product is read again, held, and saved only when it is as it was
// read. One that changed is shown as it is now.
bool EditRecordWindow::saveUnchangedProduct()
{
    if (!m_db.BeginChange()) {
        m_saveFailure = m_db.lastFailure();
        return false;
    }
    const std::optional<QStringList> read = readProduct(CatalogueQueries::kProductForUpdate);
    if (!read) {
        m_saveFailure = m_db.lastFailure();
        m_db.RollbackChange();
        return false;
    }
    const QStringList& now = *read;
    if (now.isEmpty() || now != m_readProduct) {
        m_db.RollbackChange();
        if (now.isEmpty()) {
            qCWarning(lcDb) << "product" << ui->labID->text()
                            << "not saved: it is no longer in the catalogue";
            say(kDeletedMeanwhile);
        } else {
            qCWarning(lcDb) << "product" << ui->labID->text()
                            << "not saved: someone changed it since it was read";
            m_readProduct = now;
            showProduct(now);
            say(kChangedMeanwhile);
        }
        return false;
    }
    const bool saved = m_db.ExecuteStatement(
        CatalogueQueries::kSaveProduct,
        {DbParam::text(ui->combox1->currentText()), DbParam::text(ui->combox2->currentText()),
         DbParam::realFromText(ui->editbox3->text()), DbParam::realFromText(ui->editbox4->text()),
         DbParam::realFromText(ui->editbox6->text()), DbParam::text(ui->editbox5->text()),
         DbParam::text(ui->combox3->currentText()), DbParam::realFromText(ui->editbox8->text()),
         DbParam::integerFromText(ui->labID->text())},
        CatalogueDb::Changes::AtLeastOneRow);
    if (!saved || !m_db.CommitChange()) {
        m_saveFailure = m_db.lastFailure();
        m_db.RollbackChange();
        return false;
    }
    m_readProduct = readProduct(CatalogueQueries::kProductById).value_or(QStringList());
    return true;
}

void EditRecordWindow::SaveEditedRecord()
{
    if (ui->editbox8->text().isEmpty())
        ui->editbox8->setText(QStringLiteral("0"));

    bool saved = false;
    m_saveFailure = DbFailure::None;
    const QString problem = recordNumbersProblem(ui->editbox3->text(), ui->editbox4->text(),
                                                 ui->editbox6->text(), ui->editbox8->text());
    if (!problem.isEmpty()) {
        qCWarning(lcDb).noquote() << "product" << ui->labID->text() << "not saved:" << problem;
    } else if (auto user = tryTakeCatalogue(m_db, "saving a product")) {
        // The product may be gone, or changed, by another copy of the program.
        saved = saveUnchangedProduct();
    }
    ui->lab10->setText(saved ? kSaved : kNotSaved);
    // The window's own text stays; beside it, which field is wrong and what it needs.
    const QString advice = saved ? QString()
                                 : recordNumbersAdvice(ui->editbox3->text(), ui->editbox4->text(),
                                                       ui->editbox6->text(), ui->editbox8->text());
    ui->lab10->setToolTip(advice);
    if (!advice.isEmpty())
        say(advice);
    else if (m_saveFailure != DbFailure::None)
        say(failedActionText(m_saveFailure, QStringLiteral("数据未保存")));
}

bool EditRecordWindow::lastSaveSucceeded() const
{
    return ui->lab10->text() == kSaved;
}
