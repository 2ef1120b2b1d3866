#include "DeratingPage.h"

#include "Shell.h"
#include "ui_DeratingPage.h"

namespace {
const QString kLab10Text = QStringLiteral(
    "本标准适用于军用电子设备的设计，其它电子设备亦可参照使用。\r\n元器件使用中承受的应力低于其额定"
    "值，以达到延缓其参数退化，提高使用可靠性的目的。\r\n通常用应力比和环境温度来表示。\r\n\r\nⅠ级"
    "降额是最大的降额，对元器件使用可靠性的改善最大。\r\nⅡ级降额是中等降额,"
    "对元器件使用可靠性有明显改善。\r\nⅢ级降额是最小的降额，对元器件使用可靠性改善的相对效益最大，"
    "但可靠性改善的绝\r\n对效果不如Ⅰ级和Ⅱ级降额。");
} // namespace

DeratingPage::DeratingPage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::DeratingPage>()), m_shell(shell)
{
    ui->setupUi(this);
    ui->lab10->setText(kLab10Text);
}

DeratingPage::~DeratingPage() = default;

void DeratingPage::focusRangeChooser()
{
    ui->ComboBox2->setFocus();
}
