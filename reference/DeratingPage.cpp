#include "DeratingPage.h"

#include "DeratingTables.h"
#include "DeratingTexts.h"
#include "PickOnlyCombo.h"
#include "Shell.h"
#include "ui_DeratingPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleFactory>

#include <vector>

namespace {

const QString kLab10Text = QStringLiteral(
    "本标准适用于军用电子设备的设计，其它电子设备亦可参照使用。\r\n元器件使用中承受的应力低于其额定"
    "值，以达到延缓其参数退化，提高使用可靠性的目的。\r\n通常用应力比和环境温度来表示。\r\n\r\nⅠ级"
    "降额是最大的降额，对元器件使用可靠性的改善最大。\r\nⅡ级降额是中等降额,"
    "对元器件使用可靠性有明显改善。\r\nⅢ级降额是最小的降额，对元器件使用可靠性改善的相对效益最大，"
    "但可靠性改善的绝\r\n对效果不如Ⅰ级和Ⅱ级降额。");

// Where each tree item keeps its flat index.
constexpr int kFlatIndexRole = Qt::UserRole;

// The pane's font is the Song (serif) face of the forms: SimSun where it
// exists, else the CJK serif face the system has.
QFont songFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(12);
    return font;
}

} // namespace

DeratingPage::DeratingPage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::DeratingPage>()), m_shell(shell)
{
    ui->setupUi(this);
    ui->lab10->setText(kLab10Text);

    for (const ApplicationRange& range : kApplicationRanges)
        ui->ComboBox2->addItem(QString::fromUtf16(range.name));
    makePickOnly(ui->ComboBox2);
    // The two outputs show only their current item, without a drop-down button.
    for (QComboBox* level : {ui->ComboBox1, ui->ComboBox4}) {
        for (const char16_t* name : kDeratingLevels)
            level->addItem(QString::fromUtf16(name));
        makePickOnly(level);
        level->setStyleSheet(QStringLiteral(
            "QComboBox { border: 1px solid #828790; background: white; padding: 0px 0px 0px 2px; }"
            "QComboBox::drop-down { width: 0px; border: 0px; }"
            "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"));
    }
    // The first range and the levels it recommends.
    ui->ComboBox2->setCurrentIndex(0);
    ui->ComboBox1->setCurrentIndex(kApplicationRanges[0].strongest);
    ui->ComboBox4->setCurrentIndex(kApplicationRanges[0].weakest);
    ui->ComboBox2->lineEdit()->setCursorPosition(0);
    connect(ui->ComboBox2, &QComboBox::activated, this, &DeratingPage::ShowRecommendedLevels);

    buildTree();
    connect(ui->TreeBox1, &QTreeWidget::currentItemChanged, this, &DeratingPage::ShowDeratingRules);

    ui->editbox1->setFont(songFont());
}

DeratingPage::~DeratingPage() = default;

void DeratingPage::focusRangeChooser()
{
    ui->ComboBox2->setFocus();
}

void DeratingPage::buildTree()
{
    // The classic look: dotted lines joining the items, also at the root.
    if (QStyle* lines = QStyleFactory::create(QStringLiteral("Windows"))) {
        lines->setParent(ui->TreeBox1);
        ui->TreeBox1->setStyle(lines);
    }
    // Long names scroll sideways rather than being cut short.
    ui->TreeBox1->header()->setStretchLastSection(false);
    ui->TreeBox1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QFont bold = ui->TreeBox1->font();
    bold.setBold(true);
    std::vector<QTreeWidgetItem*> parents; // the open branch at each level
    for (int index = 0; index < kDeratingTreeSize; ++index) {
        const DeratingTreeItem& row = kDeratingTree[index];
        parents.resize(static_cast<size_t>(row.level - 1));
        auto* item = parents.empty() ? new QTreeWidgetItem(ui->TreeBox1)
                                     : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromUtf16(row.text));
        item->setData(0, kFlatIndexRole, index);
        if (row.level == 1)
            item->setFont(0, bold);
        parents.push_back(item);
    }
}

void DeratingPage::ShowRecommendedLevels()
{
    const int range = ui->ComboBox2->currentIndex();
    if (range < 0 || range >= kApplicationRangeCount)
        return;
    ui->ComboBox1->setCurrentIndex(kApplicationRanges[range].strongest);
    ui->ComboBox4->setCurrentIndex(kApplicationRanges[range].weakest);
    ui->ComboBox2->lineEdit()->setCursorPosition(0); // the start of a long name
}

void DeratingPage::ShowDeratingRules(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString name = item->text(0);
    m_shell.statusLine()->setText(QLatin1Char(' ') + name + QStringLiteral("降额准则。"));
    const QString rules = deratingText(item->data(0, kFlatIndexRole).toInt());
    if (rules.isEmpty())
        return; // a branch: the pane keeps what it shows
    // The pane breaks lines at "\n"; the texts are kept with CR LF.
    QString shown = rules;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->editbox1->setPlainText(shown);
}
