#pragma once

class CatalogueDb;
class QLabel;

// What the main window offers the pages, so that they never include it.
class Shell
{
public:
    virtual ~Shell() = default;

    virtual QLabel* statusLine() = 0; // bq1
    virtual void ShowPage(int page) = 0;
    virtual CatalogueDb& catalogue() = 0;
};
