#include "SelectionGuidePage.h"

#include "Shell.h"
#include "ui_SelectionGuidePage.h"

namespace {
const QString kLab6Text =
    QStringLiteral("    "
                   "设计师针对某个特定用途在选择电容器类型时，必须考虑众多因素。选择时，一般优先考"
                   "虑应用需求的最重要特性，然后选择和协调其他特性。几个最重要因素如下，并给出列为"
                   "最重要因素的原因。 \r\n\r\n点击以下标题查看具体说明。");
} // namespace

SelectionGuidePage::SelectionGuidePage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::SelectionGuidePage>()), m_shell(shell)
{
    ui->setupUi(this);
    ui->lab6->setText(kLab6Text);
}

SelectionGuidePage::~SelectionGuidePage() = default;
