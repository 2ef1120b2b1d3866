#include "CaseDrawingWindow.h"

#include "PictureBox.h"
#include "ReportListView.h"
#include "ui_CaseDrawingWindow.h"

#include <QApplication>
#include <QShortcut>

namespace {

const QString kWindowName = QStringLiteral("haha");

// The dimension list's columns: item name, nominal value, tolerance.
const QList<ReportListModel::Column> kDimensionColumns = {
    {QStringLiteral("图例代码"), 120, Qt::AlignLeft},
    {QStringLiteral("尺寸(mm)/重量(g)"), 120, Qt::AlignHCenter},
    {QStringLiteral("误差"), 100, Qt::AlignHCenter},
};

} // namespace

CaseDrawingWindow::CaseDrawingWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::CaseDrawingWindow>())
{
    ui->setupUi(this);
    setObjectName(kWindowName);
    setAttribute(Qt::WA_DeleteOnClose);
    move(50, 50);
    ui->picbox1->setBackgroundColor(QColor(222, 235, 239)); // COLORREF 0xEFEBDE
    ui->ListView1->setColumns(kDimensionColumns);
    // A viewer is closed as any picture viewer is.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
}

CaseDrawingWindow::~CaseDrawingWindow() = default;

CaseDrawingWindow* CaseDrawingWindow::find()
{
    // A closed viewer lingers until its deletion; it is no longer the open one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == kWindowName && window->isVisible())
            return qobject_cast<CaseDrawingWindow*>(window);
    }
    return nullptr;
}

PictureBox* CaseDrawingWindow::picture() const
{
    return ui->picbox1;
}

ReportListView* CaseDrawingWindow::dimensionList() const
{
    return ui->ListView1;
}

void CaseDrawingWindow::LayoutCaseDrawing()
{
    const int w = width();
    const int h = height();
    ui->picbox1->setGeometry(50, ui->picbox1->y(), w - 100, h - 150);
    ui->ListView1->setGeometry(ui->ListView1->x(), ui->picbox1->height() + 20, w - 30,
                               ui->ListView1->height());
}

void CaseDrawingWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutCaseDrawing();
}
