#include "HistoryPage.h"

#include "base/Settings.h"
#include "ui_HistoryPage.h"

HistoryPage::HistoryPage(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::HistoryPage>())
{
    ui->setupUi(this);
    ui->combox5->setCurrentIndex(0);
    ui->picbtn8->setPictureFiles(QStringLiteral(":/main/search-normal.jpg"),
                                 QStringLiteral(":/main/search-hover.jpg"),
                                 QStringLiteral(":/main/search-hover.jpg"));
    // The four manufacturers are names only; the last link invites others.
    ui->HyperLinker37->setTarget(mailUrl(settings().makerMail, QStringLiteral("钽电容生产型企业")));
}

HistoryPage::~HistoryPage() = default;
