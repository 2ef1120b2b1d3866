#pragma once

#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "CatalogueWatcher.h"
#include "ReportListView.h"
#include "TestShell.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

// What the server tests share: one person's catalogue and catalogue page, on a team's server or
// on a file, and a way to reach a window's controls.

template <typename T> T* child(QWidget& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// Fills the add window with a new product: class 片式, the model given, 33 µF, 10 V, case C,
// ESR 1.2 Ω, grade 军品级.
inline void fillNewProduct(QDialog& window, const QString& model)
{
    child<QComboBox>(window, "combox1")->setEditText(QStringLiteral("片式"));
    child<QComboBox>(window, "combox2")->setEditText(model);
    child<QLineEdit>(window, "editbox3")->setText(QStringLiteral("33"));
    child<QLineEdit>(window, "editbox4")->setText(QStringLiteral("10"));
    child<QLineEdit>(window, "editbox5")->setText(QStringLiteral("C"));
    child<QLineEdit>(window, "editbox6")->setText(QStringLiteral("1.2"));
    child<QComboBox>(window, "combox3")->setEditText(QStringLiteral("军品级"));
}

// The program's layer and a catalogue page on one catalogue, as one person has them.
struct Person
{
    enum class Lists
    {
        Filled, // as the main window's start fills the filter lists
        Empty,  // for a server that may not answer them
    };
    explicit Person(const QString& connectionString, Lists lists = Lists::Filled)
    {
        opened = db.OpenServer(connectionString);
        db.BindRecordset();
        page = std::make_unique<CataloguePage>(shell);
        if (lists == Lists::Filled)
            page->FillFilterLists();
    }
    // On the catalogue file at path.
    Person(const QString& path, bool)
    {
        opened = db.OpenCatalogue(path, QString());
        db.BindRecordset();
        page = std::make_unique<CataloguePage>(shell);
        page->FillFilterLists();
    }

    void search(const QString& klass, const QString& capacity, const QString& voltage = {})
    {
        page->findChild<QComboBox*>("combox1")->setEditText(klass);
        page->findChild<QComboBox*>("combox3")->setEditText(capacity);
        page->findChild<QComboBox*>("combox2")->setEditText(voltage);
        page->SearchCatalogue();
    }
    // Every cell of the result list, row by row.
    QStringList listed() const
    {
        QStringList rows;
        const ReportListView* list = page->resultList();
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 9; ++c)
                cells << list->cellText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    void select(const QString& productId)
    {
        const ReportListView* list = page->resultList();
        for (int r = 0; r < list->rowCount(); ++r) {
            if (list->cellText(r, 8) == productId)
                page->resultList()->setCurrentRow(r);
        }
    }
    QAction* menuItem(const QString& text) const
    {
        for (QAction* action : page->findChild<QMenu*>("del")->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    QString status() { return shell.statusLine()->text(); }
    int count(const char* sql)
    {
        const int n = db.QueryCount(QString::fromUtf8(sql));
        db.CloseQuery();
        return n;
    }

    // Listens for the others' changes as the main window does, and waits until it does.
    bool listen()
    {
        watcher = page->watchTeamChanges();
        return watcher && QTest::qWaitFor([this] { return watcher->isListening(); }, kHearing);
    }

    // A generous bound on how long a change takes to reach another copy on a loaded machine: a
    // hang stops the test, a slow machine does not.
    static const int kHearing = 10000;

    bool opened = false;
    CatalogueWatcher* watcher = nullptr;
    CatalogueDb db;
    TestShell shell{db};
    std::unique_ptr<CataloguePage> page;
};
