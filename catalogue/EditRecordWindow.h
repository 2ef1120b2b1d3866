#pragma once

#include <QDialog>

#include <memory>

class CatalogueDb;
namespace Ui {
class EditRecordWindow;
}

// "数据修改": changes the product that was selected when the window opened
// (SelectedProduct). The id shown in labID is the key of every save, whatever
// else the user changes. Enter in the price box saves and closes.
class EditRecordWindow : public QDialog
{
    Q_OBJECT

public:
    explicit EditRecordWindow(CatalogueDb& db, QWidget* parent = nullptr);
    ~EditRecordWindow() override;

    void InitEditRecord();
    void SaveEditedRecord();
    // Whether the last save succeeded, as lab10 tells it: the result list is
    // searched again when the window closes only then.
    bool lastSaveSucceeded() const;

private:
    std::unique_ptr<Ui::EditRecordWindow> ui;
    CatalogueDb& m_db;
};
