#include "HelpWindow.h"

#include "RunDirectory.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const QString& indexPage, QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Corvatin 使用帮助"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(880, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(QUrl::fromLocalFile(indexPage));
}

void OpenHelp(QWidget* mainWindow)
{
    const QString chm = runPath(QStringLiteral("\\help.chm"));
    const QString viewer = QStandardPaths::findExecutable(QStringLiteral("hh"));
    if (!viewer.isEmpty() && QFileInfo::exists(chm)) {
        QProcess::startDetached(viewer, {chm});
        return;
    }
    const QString index = runPath(QStringLiteral("\\help\\index.html"));
    if (!QFileInfo::exists(index))
        return;
    static QPointer<HelpWindow> open;
    if (!open)
        open = new HelpWindow(index, mainWindow);
    open->show();
    open->raise();
    open->activateWindow();
}
