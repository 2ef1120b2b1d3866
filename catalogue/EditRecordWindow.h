#pragma once

#include "CatalogueQueries.h"
#include "CellTable.h"
#include "DbFailure.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>

class CatalogueDb;
class QLabel;
namespace Ui {
class EditRecordWindow;
}

// "数据修改": changes the product that was selected when the window opened,
// given as a row of the result list's columns (class, model, capacity, voltage, case code, ESR,
// grade, price, productId). The id shown in labID is the key of every save, whatever
// else the user changes. Enter in the price box saves and closes. The boxes show the product
// as the catalogue holds it when the window opens, which may be newer than the list row; what
// happened to a product someone else changed is said on the status line, as is why a save the
// team's server did not take failed.
class EditRecordWindow : public QDialog
{
    Q_OBJECT

public:
    EditRecordWindow(CatalogueDb& db, CellTable product, QLabel* statusLine = nullptr,
                     QWidget* parent = nullptr);
    ~EditRecordWindow() override;

    void InitEditRecord();
    void SaveEditedRecord();
    // Whether the last save succeeded, as lab10 tells it: the result list is
    // searched again when the window closes only then.
    bool lastSaveSucceeded() const;

private:
    // The product's fields as the catalogue holds them now; empty when it is gone, none when
    // it cannot be read.
    std::optional<QStringList> readProduct(const CatalogueQueries::Statement& query);
    void showProduct(const QStringList& fields);
    QStringList shownProduct() const;
    bool saveUnchangedProduct();
    void say(const QString& text);

    std::unique_ptr<Ui::EditRecordWindow> ui;
    CatalogueDb& m_db;
    CellTable m_listed; // the product's row in the list, the first the boxes show
    QLabel* m_statusLine;
    // The product as the boxes first showed it: a save that finds it changed since (another
    // person saved first) changes nothing, so no value the user never saw is written back.
    QStringList m_readProduct;
    // Why the last save's statement failed, taken before its rollback: the status line says so.
    DbFailure m_saveFailure = DbFailure::None;
};
