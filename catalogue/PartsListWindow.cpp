#include "PartsListWindow.h"

#include "CatalogueDb.h"
#include "CheckRun.h"
#include "ExportTarget.h"
#include "FailureRate.h"
#include "LogCategories.h"
#include "Numbers.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "SaveDialog.h"
#include "Settings.h"
#include "ShowMessage.h"
#include "TantalumRules.h"
#include "XlsxExport.h"
#include "ui_PartsListWindow.h"

#include <QChart>
#include <QChartView>
#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace {

// The table: title and width of each column.
const QList<ReportListModel::Column> kPositionColumns = {
    {QStringLiteral("位号"), 64},
    {QStringLiteral("数量"), 36},
    {QStringLiteral("清单值"), 80},
    {QStringLiteral("容量(μF)"), 56},
    {QStringLiteral("耐压(V)"), 48},
    {QStringLiteral("壳号"), 36},
    {QStringLiteral("条件(V/mA/kHz/℃)"), 112},
    {QStringLiteral("电容型号"), 62},
    {QStringLiteral("电容等级"), 56},
    {QStringLiteral("裕量"), 48},
    {QStringLiteral("失效率(FIT)"), 70},
    {QStringLiteral("单价"), 50},
    {QStringLiteral("小计"), 56},
    {QStringLiteral("原因"), 166},
    {QStringLiteral("来源"), 60},
    {QStringLiteral("替代型号"), 130},
};
// The columns of the candidates' window.
const QList<ReportListModel::Column> kCandidateColumns = {
    {QStringLiteral("电容型号"), 70},
    {QStringLiteral("耐压(V)"), 50},
    {QStringLiteral("壳号 长×宽×高(mm)"), 140},
    {QStringLiteral("电容等级"), 60},
    {QStringLiteral("裕量"), 60},
    {QStringLiteral("失效率(FIT)"), 80},
    {QStringLiteral("单价"), 60},
};
// The candidates' window: the list's columns, its scroll bar and the frame.
constexpr QSize kCandidatesSize(580, 360);

constexpr int kMessageWidth = 320;
// The positions the failure-rate chart shows each as its own slice (showChart).
constexpr std::size_t kLargestSlices = 10;
// Ten colours told apart at a glance, and a grey for the rest (the window and the workbook).
constexpr QRgb kSliceColours[] = {0x4E79A7, 0xF28E2B, 0xE15759, 0x76B7B2, 0x59A14F,
                                  0xEDC948, 0xB07AA1, 0xFF9DA7, 0x9C755F, 0x499894};
constexpr QRgb kRestColour = 0xBAB0AC;
// The longest names of a slice (in the workbook's chart) and of a legend entry beside the pie,
// which must leave the pie its room.
constexpr qsizetype kSliceNameLongest = 41;
constexpr qsizetype kLegendNameLongest = 16;
// The rows' colours (positionColor).
const QColor kNotFittedColor(0x90, 0x90, 0x90);
const QColor kWarningColor(0xC0, 0x60, 0x00);
const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
const QString kListFilter = QStringLiteral("元件清单 (*.csv *.xlsx);;所有文件 (*)");

// Where the typed values are kept in the state file, the application check's key each falls
// back on (its values are this window's defaults), and the value a first run shows.
struct RememberedBox
{
    const char* key;
    const char* checkKey;
    const char* box;
    QString ConditionTexts::*initial;
};
// Used by bindRemembered.
const RememberedBox kRemembered[] = {
    {"partsList/voltage", "check/voltage", "voltageEdit", &ConditionTexts::workingVolts},
    {"partsList/rippleMa", "check/rippleMa", "rippleEdit", &ConditionTexts::rippleMilliamps},
    {"partsList/frequencyKhz", "check/frequencyKhz", "frequencyEdit",
     &ConditionTexts::rippleKilohertz},
    {"partsList/temperature", "check/temperature", "temperatureEdit",
     &ConditionTexts::ambientCelsius},
    {"partsList/seriesOhmPerVolt", "check/seriesOhmPerVolt", "seriesResistanceEdit",
     &ConditionTexts::seriesOhmsPerVolt},
};

// A case code with its outline from the catalogue's sizes table, or the code alone where the
// catalogue has none (a leaded case has no width).
QString caseSizeText(const QString& caseCode, const std::optional<CaseBox>& box)
{
    if (!box)
        return caseCode;
    QString outline = formatReal(box->length) + u'×' + formatReal(box->width);
    if (box->height)
        outline += u'×' + formatReal(*box->height);
    return caseCode + QStringLiteral("  ") + outline;
}

QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}

// A price cell of the record in the window's form, two decimals; other texts as they are.
QString priceCell(const QString& text)
{
    bool number = false;
    const double price = text.toDouble(&number);
    return number ? priceText(price) : text;
}

// An empty board count is no count: left so, the box goes back to one board. (The validator
// keeps editingFinished from firing on an empty box.)
class EmptyBoxMeansOne : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusOut && box && box->text().isEmpty())
            box->setText(QStringLiteral("1"));
        return QObject::eventFilter(watched, event);
    }
};

QString conditionsText(const CheckConditions& c)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(formatReal(c.workingVolts), formatReal(c.rippleMilliamps),
             formatReal(c.rippleKilohertz), formatReal(c.ambientCelsius));
}

QStringList positionCells(const PositionChoice& p)
{
    const QStringList record = positionRecord(p);
    // reference, quantity, value, capacity, voltage, case | conditions | model ... line price,
    // reason, source, alternative: the record's order with the conditions after the case.
    QStringList cells = record.mid(0, 6);
    cells << (p.line.isReadable() && !p.line.notFitted ? conditionsText(p.conditions) : QString());
    cells << record.mid(6, 6) << record.at(13);
    // Whose part it is: the list's own, the check's choice, or the user's pick.
    const QString& source = record.at(14);
    cells << (source == u"listed" ? QStringLiteral("清单指定")
              : source.isEmpty()  ? QString()
              : p.picked          ? QStringLiteral("手动选择")
                                  : QStringLiteral("自动选择"))
          << record.at(15);
    // The unit and line prices with two decimals, as money is read.
    for (const int column : {11, 12})
        cells[column] = priceCell(cells[column]);
    return cells;
}

// A line not to be placed in grey, one whose list disagrees with itself in the warning colour;
// the others in the list's own.
QColor positionColor(const PositionChoice& p)
{
    if (p.line.notFitted)
        return kNotFittedColor;
    if (!p.line.warning.isEmpty())
        return kWarningColor;
    return {};
}

// A name cut to `longest` characters where a chart has no room for more, its end marked.
QString cutName(const QString& name, qsizetype longest)
{
    return name.size() <= longest ? name : name.left(longest - 1) + u'…';
}

// The chart's slices: the ten largest shares of the board's failure rate, and the rest.
std::vector<XlsxPieChart::Slice> chartSlices(const std::vector<PositionChoice>& positions)
{
    // Each chosen position's share of the board's failure rate.
    struct Share
    {
        std::size_t position;
        double fit;
    };
    std::vector<Share> shares;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const PositionChoice& p = positions[i];
        if (const Candidate* c = p.choice(); c && c->result.fit > 0)
            shares.push_back({i, p.line.quantity * c->result.fit});
    }
    // The largest shown, in the list's order, the rest as one slice: a pie of thousands of
    // slices says nothing, and lays every slice out again for each one added.
    double rest = 0;
    if (shares.size() > kLargestSlices) {
        const auto largerFirst = [](const Share& a, const Share& b) {
            return a.fit > b.fit || (a.fit == b.fit && a.position < b.position);
        };
        std::nth_element(shares.begin(), shares.begin() + kLargestSlices - 1, shares.end(),
                         largerFirst);
        for (auto it = shares.begin() + kLargestSlices; it != shares.end(); ++it)
            rest += it->fit;
        shares.resize(kLargestSlices);
        std::sort(shares.begin(), shares.end(),
                  [](const Share& a, const Share& b) { return a.position < b.position; });
    }
    std::vector<XlsxPieChart::Slice> slices;
    for (std::size_t i = 0; i < shares.size(); ++i)
        slices.push_back({cutName(positions[shares[i].position].line.reference, kSliceNameLongest),
                          shares[i].fit, kSliceColours[i % std::size(kSliceColours)]});
    if (rest > 0)
        slices.push_back({QStringLiteral("其余"), rest, kRestColour});
    return slices;
}

} // namespace

PartsListWindow::PartsListWindow(CatalogueDb& db, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PartsListWindow>()), m_db(db),
      m_remembered(statePath())
{
    ui->setupUi(this);
    skinRecordWindow(*this, QStringLiteral("校 核"), kCheckWindowFrame);
    move(12, 30); // the table and the chart take the width of a 1024-pixel screen
    skinActionButton(*this, "exportButton", QStringLiteral("导 出"));
    skinActionButton(*this, "openButton", QStringLiteral("打 开"));
    for (const VoltageDerating& level : kVoltageDerating)
        ui->levelBox->addItem(QString::fromUtf16(level.name));
    for (const FailureEnvironment& environment : kFailureEnvironments)
        ui->environmentBox->addItem(QString::fromUtf16(environment.name),
                                    QString::fromLatin1(environment.code));
    ui->preferBox->addItem(QStringLiteral("失效率最低"), QStringLiteral("fit"));
    ui->preferBox->addItem(QStringLiteral("价格最低"), QStringLiteral("price"));
    ui->preferBox->addItem(QStringLiteral("外壳最小"), QStringLiteral("size"));
    ui->lowestGradeBox->addItems(gradesFromLowest());
    // A count of boards: 0 cannot be typed, and a box left empty goes back to one board.
    ui->boardCountEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[1-9][0-9]{0,5}")), ui->boardCountEdit));
    ui->boardCountEdit->installEventFilter(new EmptyBoxMeansOne(ui->boardCountEdit));
    ui->positionList->setColumns(kPositionColumns);
    ui->positionList->enableSorting();

    // The pie, and beside it a legend of our own: the chart's legend gives each entry more
    // height than eleven of them have here, and cuts the last ones off.
    m_chart = new QChartView(ui->chartArea);
    m_chartLegend = new QLabel(ui->chartArea);
    m_chartLegend->setObjectName(QStringLiteral("chartLegend"));
    m_chartLegend->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_chartLegend->setTextFormat(Qt::RichText);
    auto* layout = new QHBoxLayout(ui->chartArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_chartLegend);
    m_chart->setRenderHint(QPainter::Antialiasing);
    QChart* chart = m_chart->chart();
    chart->setTitle(QStringLiteral("各位置失效率占比"));
    QFont small = chart->titleFont();
    small.setPointSizeF(8);
    chart->setTitleFont(small);
    chart->setMargins(QMargins(2, 0, 2, 0));
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    m_chartLegend->setFont(small);

    bindRemembered();
    loadRemembered();
    connect(ui->openButton, &QAbstractButton::clicked, this, &PartsListWindow::OpenList);
    connect(ui->checkButton, &QAbstractButton::clicked, this, &PartsListWindow::RunCheck);
    connect(ui->exportButton, &QAbstractButton::clicked, this, &PartsListWindow::ExportResults);
    useDesktopKeys(*this, ui->checkButton);
    // The row under the cursor is the list's own row, whatever order a title click shows.
    connect(ui->positionList, &QAbstractItemView::doubleClicked, this,
            [this] { chooseFor(ui->positionList->currentRow()); });
    // The board count changes the sums only: no new check.
    connect(ui->boardCountEdit, &QLineEdit::textChanged, this, &PartsListWindow::showTotals);

    // The bar and its button show while a check runs.
    m_run = new CheckRun(this);
    m_run->showOn(ui->progressBar, ui->cancelButton);
    connect(m_run, &CheckRun::finished, this, &PartsListWindow::checkFinished);
}

PartsListWindow::~PartsListWindow() = default;

bool PartsListWindow::isChecking() const
{
    return m_run->isRunning();
}

void PartsListWindow::CancelCheck()
{
    m_run->cancel();
}

void PartsListWindow::done(int result)
{
    CancelCheck();
    QDialog::done(result);
}

void PartsListWindow::bindRemembered()
{
    // The application check's values are this window's defaults.
    const ConditionTexts initial = defaultConditionTexts();
    for (const RememberedBox& r : kRemembered) {
        m_remembered.bind(findChild<QLineEdit*>(QLatin1String(r.box)), QLatin1String(r.key),
                          initial.*r.initial, QLatin1String(r.checkKey));
    }
    m_remembered.bindText(ui->levelBox, QStringLiteral("partsList/level"), initial.level, 1,
                          QStringLiteral("check/level"));
    m_remembered.bindData(ui->environmentBox, QStringLiteral("partsList/environment"),
                          initial.environment, 0, QStringLiteral("check/environment"));
    m_remembered.bindData(ui->preferBox, QStringLiteral("partsList/prefer"), QStringLiteral("fit"),
                          0);
    m_remembered.bindText(ui->lowestGradeBox, QStringLiteral("partsList/lowestGrade"), QString(),
                          0);
    m_remembered.bind(ui->smallerCasesBox, QStringLiteral("partsList/smallerCases"), false);
    m_remembered.bind(ui->boardCountEdit, QStringLiteral("partsList/boards"), QStringLiteral("1"));
}

void PartsListWindow::loadRemembered()
{
    m_remembered.load();
    // A count kept empty or of no boards is one board.
    ui->boardCountEdit->setText(QString::number(std::max(1, ui->boardCountEdit->text().toInt())));
}

void PartsListWindow::remember() const
{
    if (!m_remembered.save())
        qCWarning(lcCheck) << "cannot keep the parts list's values in" << m_remembered.statePath();
}

void PartsListWindow::OpenList()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开元件清单"), QFileInfo(m_path).absolutePath(), kListFilter);
    if (!path.isEmpty())
        openList(path);
}

bool PartsListWindow::openList(const QString& path)
{
    PartsList list;
    QString message;
    if (!readPartsList(path, &list, &message)) {
        ShowMessage(QStringLiteral("无法读取"), message, ErrorIcon, ConfirmOnly, kMessageWidth);
        return false;
    }
    m_path = path;
    m_list = std::move(list);
    m_picks.clear(); // picks are of the list they were made in
    // The earlier list's positions are not this one's, should its check be cancelled.
    CancelCheck();
    m_positions.clear();
    showPositions();
    ui->listFileEdit->setText(QDir::toNativeSeparators(path));
    RunCheck();
    return true;
}

void PartsListWindow::RunCheck()
{
    const ConditionTexts texts{ui->voltageEdit->text(),
                               ui->rippleEdit->text(),
                               ui->frequencyEdit->text(),
                               ui->temperatureEdit->text(),
                               ui->seriesResistanceEdit->text(),
                               ui->levelBox->currentText(),
                               ui->environmentBox->currentData().toString()};
    QString message;
    const std::optional<CheckConditions> conditions = readConditions(texts, &message);
    if (!conditions) {
        qCWarning(lcCheck) << "parts list: conditions refused:" << message;
        CancelCheck(); // its positions would pass for the new conditions'
        m_positions.clear();
        showPositions();
        ShowMessage(QStringLiteral("输入错误"), message, ErrorIcon, ConfirmOnly, 280);
        return;
    }
    remember();
    if (m_path.isEmpty()) {
        ui->messageLabel->setText(QStringLiteral("请先打开元件清单"));
        return;
    }
    ChoiceOptions options;
    options.conditions = *conditions;
    options.prefer =
        preferenceByKey(ui->preferBox->currentData().toString()).value_or(Preference::Fit);
    options.lowestGrade = std::max(0, ui->lowestGradeBox->currentIndex());
    options.smallerCases = ui->smallerCasesBox->isChecked();
    auto checked = std::make_shared<std::vector<PositionChoice>>();
    m_run->start(m_db, [checked, options, list = m_list](CatalogueDb& db, CheckProgress& progress,
                                                         QString* error) mutable {
        return checkPartsList(db, std::move(list), options, checked.get(), error, &progress);
    });
    m_checked = checked;
    ui->cancelNoteLabel->clear();
}

void PartsListWindow::checkFinished(bool cancelled, bool ok, const QString& error)
{
    const std::shared_ptr<std::vector<PositionChoice>> checked = std::move(m_checked);
    if (cancelled) {
        qCInfo(lcCheck) << "parts-list check cancelled; the positions on show are kept";
        ui->cancelNoteLabel->setText(m_positions.empty()
                                         ? QStringLiteral("校核已取消。")
                                         : QStringLiteral("校核已取消，显示的是上次的结果。"));
        return;
    }
    if (!ok) {
        qCWarning(lcDb) << "parts-list check: reading the catalogue:" << error;
        m_positions.clear();
        showPositions();
        ShowMessage(QStringLiteral("校核失败"), QStringLiteral("无法读取产品目录。"), ErrorIcon,
                    ConfirmOnly, kMessageWidth);
        return;
    }
    m_positions = std::move(*checked);
    const QStringList dropped = keepPicks();
    showPositions();
    if (!dropped.isEmpty())
        ui->messageLabel->setText(
            QStringLiteral("%1手选的产品已不合格，改为自动选择").arg(dropped.join(u'、')));
}

QStringList PartsListWindow::keepPicks()
{
    QStringList dropped;
    for (auto pick = m_picks.begin(); pick != m_picks.end();) {
        const int row = pick->first;
        PositionChoice* p = row < int(m_positions.size()) ? &m_positions[size_t(row)] : nullptr;
        int found = -1;
        if (p && p->line.reference == pick->second.reference) {
            for (std::size_t i = 0; i < p->passing.size(); ++i) {
                if (p->passing[i].result.product.productId == pick->second.productId)
                    found = int(i);
            }
        }
        if (found < 0) {
            dropped << pick->second.reference;
            pick = m_picks.erase(pick);
            continue;
        }
        p->chosen = found;
        p->picked = true;
        ++pick;
    }
    return dropped;
}

void PartsListWindow::showPositions()
{
    std::vector<QStringList> rows;
    rows.reserve(m_positions.size());
    for (const PositionChoice& p : m_positions)
        rows.push_back(positionCells(p));
    // The rows and their colours reach the view in one reset.
    ui->positionList->setRedraw(false);
    ui->positionList->deleteAllRows();
    ui->positionList->appendRows(std::move(rows));
    for (std::size_t i = 0; i < m_positions.size(); ++i)
        ui->positionList->listModel()->setRowColors(int(i), positionColor(m_positions[i]));
    ui->positionList->setRedraw(true);
    ui->messageLabel->clear();
    ui->cancelNoteLabel->clear();
    showTotals();
    showChart();
}

void PartsListWindow::showTotals()
{
    if (m_positions.empty()) {
        ui->totalsLabel->clear();
        return;
    }
    const BoardTotals t = boardTotals(m_positions);
    const int boards = std::max(1, ui->boardCountEdit->text().toInt());
    QString text =
        QStringLiteral("位置 %1：已选 %2，无合格产品 %3，无法识别 %4；其他元件 %5 行未校核。")
            .arg(t.positions)
            .arg(t.chosen)
            .arg(t.failed)
            .arg(t.unreadable)
            .arg(m_list.otherParts);
    if (t.notFitted > 0)
        text += QStringLiteral("不贴装 %1 个位置，未计入。").arg(t.notFitted);
    text += u'\n';
    text += QStringLiteral("整板失效率 %1 FIT，MTBF %2；单板价格 %3 元，%4 块板 %5 元")
                .arg(fitFigure(t.fit), mtbfText(t.mtbfHours), priceText(t.boardPrice))
                .arg(boards)
                .arg(priceText(t.boardPrice * boards));
    if (t.missingPrices > 0)
        text += QStringLiteral("（%1 个位置缺少价格，未计入）").arg(t.missingPrices);
    ui->totalsLabel->setText(text);
}

void PartsListWindow::showChart()
{
    QChart* chart = m_chart->chart();
    chart->removeAllSeries();
    const std::vector<XlsxPieChart::Slice> shares = chartSlices(m_positions);
    double total = 0;
    for (const XlsxPieChart::Slice& share : shares)
        total += share.value;
    // Names and percentages in the legend, where each has a line of its own; labels on a pie
    // this small overlap and get cut.
    QList<QPieSlice*> slices;
    for (const XlsxPieChart::Slice& share : shares) {
        auto* slice =
            new QPieSlice(QStringLiteral("%1 %2%").arg(
                              share.name, QString::number(100 * share.value / total, 'f', 1)),
                          share.value);
        slice->setColor(QColor::fromRgb(share.colour));
        slice->setBorderColor(Qt::white);
        slices << slice;
    }
    auto* series = new QPieSeries;
    series->append(slices);
    series->setPieSize(0.9);
    chart->addSeries(series);

    QString legend = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    for (const XlsxPieChart::Slice& share : shares) {
        legend += QStringLiteral("<tr><td style=\"color:%1\">■&nbsp;</td><td>%2&nbsp;&nbsp;</td>"
                                 "<td align=\"right\">%3%</td></tr>")
                      .arg(QColor::fromRgb(share.colour).name(),
                           cutName(share.name, kLegendNameLongest).toHtmlEscaped(),
                           QString::number(100 * share.value / total, 'f', 1));
    }
    m_chartLegend->setText(shares.empty() ? QString() : legend + QStringLiteral("</table>"));
}

void PartsListWindow::pickCandidate(int row, int candidate)
{
    if (row < 0 || row >= int(m_positions.size()))
        return;
    PositionChoice& p = m_positions[size_t(row)];
    if (candidate < 0 || candidate >= int(p.passing.size()))
        return;
    p.chosen = candidate;
    p.picked = true;
    m_picks[row] = {p.line.reference, p.passing[size_t(candidate)].result.product.productId};
    const QStringList cells = positionCells(p);
    for (int column = 0; column < cells.size(); ++column)
        ui->positionList->setCellText(row, column, cells[column]);
    showTotals();
    showChart();
}

void PartsListWindow::chooseFor(int row)
{
    if (row < 0 || row >= int(m_positions.size()) || m_positions[size_t(row)].passing.empty())
        return;
    const PositionChoice& p = m_positions[size_t(row)];
    QDialog window(this);
    // A large catalogue can offer thousands; the position keeps only the best of them.
    addWindowFrame(window, kChoiceWindowFrame, kCandidatesSize,
                   p.passingCount > int(p.passing.size())
                       ? QStringLiteral("%1 的合格产品（共 %2 个，列出最优的 %3 个）")
                             .arg(p.line.reference)
                             .arg(p.passingCount)
                             .arg(p.passing.size())
                       : QStringLiteral("%1 的合格产品").arg(p.line.reference));
    skinRecordWindow(window, QStringLiteral("选 择"), kChoiceWindowFrame);
    // Over this window's table.
    window.move(pos() + QPoint(200, 160));
    auto* list = new ReportListView(&window);
    list->setObjectName(QStringLiteral("candidates"));
    list->setGeometry(12, 40, kCandidatesSize.width() - 24, kCandidatesSize.height() - 90);
    list->setColumns(kCandidateColumns);
    std::vector<QStringList> rows;
    for (const Candidate& c : p.passing) {
        const CheckProduct& product = c.result.product;
        // The outlines came with the candidates, read once for the whole check.
        rows.push_back({product.model, product.voltage ? formatReal(*product.voltage) : QString(),
                        caseSizeText(product.caseCode, c.box), product.grade,
                        checkFigure(c.result.margin), fitFigure(c.result.fit),
                        c.price ? priceText(*c.price) : QStringLiteral("缺少价格")});
    }
    list->appendRows(std::move(rows));
    // The line's part under the cursor; for a failing listed part, its alternative.
    const bool listedStands = p.isListed() && p.listedPasses;
    int current = listedStands ? -1 : p.chosen;
    for (std::size_t i = 0; listedStands && i < p.passing.size(); ++i) {
        if (p.passing[i].result.product.productId == p.listed->result.product.productId)
            current = int(i);
    }
    list->setCurrentRow(current);
    list->setFocus();
    auto* take = window.findChild<QAbstractButton*>(QLatin1String(kChoiceWindowFrame.action));
    // Enter or the button takes the part under the cursor; Esc or the close button leaves the
    // choice as it was.
    useDesktopKeys(window, take);
    connect(take, &QAbstractButton::clicked, &window, &QDialog::accept);
    connect(list, &QAbstractItemView::doubleClicked, &window, &QDialog::accept);
    connect(list, &QAbstractItemView::activated, &window, &QDialog::accept);
    if (window.exec() == QDialog::Accepted)
        pickCandidate(row, list->currentRow());
}

void PartsListWindow::ExportResults()
{
    SaveDialogRequest request{QStringLiteral("导出 Excel 文件"), {kXlsxFilter}, {}, kXlsxFilter};
    if (!runSaveDialog(this, request))
        return;
    QString path = request.fileName;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    if (!mayReplaceFile(path))
        return;

    XlsxSheetContent sheet;
    sheet.name = QStringLiteral("清单校核");
    sheet.lead.push_back({XlsxCell{QStringLiteral("元件清单"), std::nullopt, {}},
                          XlsxCell{m_path, std::nullopt, {}}});
    // The totals as numbers a sheet can add up, each under its name.
    const BoardTotals t = boardTotals(m_positions);
    const int boards = std::max(1, ui->boardCountEdit->text().toInt());
    const auto total = [&sheet](const QString& name, double value, const QString& format = {}) {
        sheet.lead.push_back({XlsxCell{name, std::nullopt, {}}, XlsxCell::value(value, format)});
    };
    total(QStringLiteral("位置"), t.positions);
    total(QStringLiteral("已选"), t.chosen);
    total(QStringLiteral("无合格产品"), t.failed);
    total(QStringLiteral("无法识别"), t.unreadable);
    total(QStringLiteral("不贴装"), t.notFitted);
    total(QStringLiteral("其他元件（行，未校核）"), m_list.otherParts);
    total(QStringLiteral("整板失效率(FIT)"), t.fit, QStringLiteral("0.000"));
    if (std::isfinite(t.mtbfHours))
        total(QStringLiteral("MTBF(小时)"), t.mtbfHours, QStringLiteral("0.00E+00"));
    else
        sheet.lead.push_back({XlsxCell{QStringLiteral("MTBF(小时)"), std::nullopt, {}},
                              XlsxCell{mtbfText(t.mtbfHours), std::nullopt, {}}});
    total(QStringLiteral("单板价格(元)"), t.boardPrice, QStringLiteral("0.00"));
    total(QStringLiteral("板数"), boards);
    total(QStringLiteral("总价(元)"), t.boardPrice * boards, QStringLiteral("0.00"));
    total(QStringLiteral("缺少价格的位置（未计入）"), t.missingPrices);
    QList<int> widths;
    for (const ReportListModel::Column& column : kPositionColumns) {
        sheet.titles << column.title;
        widths << column.width;
    }
    // The cells' numbers as numbers: quantity, capacity, voltage, margin, FIT and prices.
    const int numberColumns[] = {1, 3, 4, 9, 10, 11, 12};
    qsizetype continued = 0;
    for (const PositionChoice& p : m_positions) {
        const QStringList cells = positionCells(p);
        XlsxRow row;
        for (const QString& text : cells)
            row << XlsxCell{text, std::nullopt, {}};
        for (const int column : numberColumns) {
            if (!cells[column].isEmpty())
                row[column] = XlsxCell::value(parseReal(cells[column]));
        }
        // References longer than a cell holds go on in further cells after the last column.
        const QStringList pieces = cellPieces(cells[0], kXlsxMaxTextLength);
        row[0].text = pieces[0];
        for (qsizetype i = 1; i < pieces.size(); ++i)
            row << XlsxCell{pieces[i], std::nullopt, {}};
        continued = std::max(continued, pieces.size() - 1);
        sheet.rows.push_back(row);
    }
    for (qsizetype i = 0; i < continued; ++i) {
        sheet.titles << QStringLiteral("位号（续）");
        widths << kPositionColumns[0].width;
    }
    sheet.chart = {QStringLiteral("失效率占比"), QStringLiteral("各位置失效率占比"),
                   QStringLiteral("位置"), QStringLiteral("失效率(FIT)"), chartSlices(m_positions)};
    QString why;
    if (!saveXlsxSheet(sheet, path, widths, &why)) {
        qCWarning(lcExport) << "parts list: cannot write" << path << "-" << why;
        ui->messageLabel->clear();
        ShowMessage(QStringLiteral("导出失败"), exportFailureText(path, why), ErrorIcon,
                    ConfirmOnly, kMessageWidth);
        return;
    }
    ui->messageLabel->setText(QStringLiteral("导出完成"));
}
