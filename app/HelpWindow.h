#pragma once

#include <QWidget>

class QTextBrowser;

// The user guide: HTML pages beside the program, read in a window of our own
// where no help viewer for "help.chm" exists.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(const QString& indexPage, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// The help command: "hh" with help.chm where both exist, else the guide's
// index page in a HelpWindow (one at a time). Reports nothing when neither can open.
void OpenHelp(QWidget* mainWindow);
