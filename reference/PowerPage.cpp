#include "PowerPage.h"

#include "Shell.h"
#include "ui_PowerPage.h"

namespace {
const QString kLab19Text =
    QStringLiteral("固体电解质极性钽电容器，一般不允许加反向电压，并且不可长期在纯交流电路中使用。"
                   "若在不得已的情况下，允许在短时间内施加小量的反向电压。如果将电容器长期使用在有"
                   "反向电压的电路中时，请选用双极性钽电容器，但也只能在极性变换而频率不太高的直流"
                   "或脉动电路中使用。反向电压的计算请参照以下规则：");
const QString kLab20Text = QStringLiteral(
    "钽电容器在线路设计中当施加超过钽电容器所能承受的纹波电压、纹波电流时会导致产品失效。直流偏压与"
    "交流分压峰值之和不得超过电容器的额定电压值。交流负峰值与直流偏压之和不得超过电容器允许的反向电"
    "压值。纹波电流通过钽电容器时产生了有功功率损耗，导致产品自身温度增加致使热击穿失效概率增大，有"
    "必要在电路中纹波电流或电容量允许的功率损耗进行限制。\r\n");
} // namespace

PowerPage::PowerPage(Shell& shell, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PowerPage>()), m_shell(shell)
{
    ui->setupUi(this);
    ui->lab19->setText(kLab19Text);
    ui->lab20->setText(kLab20Text);
}

PowerPage::~PowerPage() = default;
