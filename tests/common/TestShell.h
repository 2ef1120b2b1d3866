#pragma once

#include "Shell.h"

#include <QLabel>

#include <vector>

class CatalogueDb;

// Stands in for the main window around a single page: a status line of its
// own, the test's catalogue, and a record of the pages asked for.
class TestShell : public Shell
{
public:
    explicit TestShell(CatalogueDb& db) : m_db(db) {}

    QLabel* statusLine() override { return &m_statusLine; }
    void ShowPage(Page page) override { shownPages.push_back(page); }
    void navigate(Page page) override { navigatedPages.push_back(page); }
    Page currentPage() const override { return current; }
    CatalogueDb& catalogue() override { return m_db; }
    void waitForCatalogue() override { ++catalogueWaits; }

    std::vector<Page> shownPages;
    std::vector<Page> navigatedPages;
    Page current = Page::Catalogue; // what currentPage() answers
    int catalogueWaits = 0;

private:
    CatalogueDb& m_db;
    QLabel m_statusLine;
};
