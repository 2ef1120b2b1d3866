#include "HistoryPage.h"

#include "Settings.h"
#include "Shell.h"
#include "ui_HistoryPage.h"

#include <QMenu>

HistoryPage::HistoryPage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::HistoryPage>()), m_shell(shell)
{
    ui->setupUi(this);
    ui->combox5->setCurrentIndex(0);
    ui->picbtn8->setPictureFiles(QStringLiteral(":/main/search-normal.png"),
                                 QStringLiteral(":/main/search-hover.png"),
                                 QStringLiteral(":/main/search-hover.png"));
    // The four manufacturers are names only; the last link invites others.
    ui->HyperLinker37->setTarget(mailUrl(settings().makerMail, QStringLiteral("钽电容生产型企业")));

    m_historyMenu = new QMenu(QStringLiteral("view"), this);
    m_historyMenu->setObjectName(QStringLiteral("view"));
    m_historyMenu->addAction(QStringLiteral("删除"));
    m_historyMenu->addAction(QStringLiteral("导出"));
    m_historyMenu->addSeparator();
    m_historyMenu->addAction(QStringLiteral("关于"), this,
                             [this] { m_shell.navigate(Page::About); });
}

HistoryPage::~HistoryPage() = default;
