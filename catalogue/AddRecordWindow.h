#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class CatalogueDb;
class QLabel;
namespace Ui {
class AddRecordWindow;
}

// "添加型号": adds products one after another; the fields stay as they are
// after each add, ready for the next.
class AddRecordWindow : public QDialog
{
    Q_OBJECT

public:
    // statusLine: where a team's server's reason for refusing an add is told; none in tests.
    explicit AddRecordWindow(CatalogueDb& db, QLabel* statusLine = nullptr,
                             QWidget* parent = nullptr);
    ~AddRecordWindow() override;

    void InitAddRecord();
    void AddRecord();

signals:
    // After every add that got past the checks, whether or not it was stored,
    // so that the main window's filter lists can take in a new value.
    void addTried();

private:
    QStringList typedFields() const;

    std::unique_ptr<Ui::AddRecordWindow> ui;
    CatalogueDb& m_db;
    QLabel* m_statusLine = nullptr;
    // The fields and key of the last add the team's server did not confirm: trying the same
    // again uses the same key.
    struct PendingAdd
    {
        QStringList fields;
        QString key;
    };
    PendingAdd m_lastFailedAdd;
};
