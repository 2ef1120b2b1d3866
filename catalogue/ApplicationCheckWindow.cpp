#include "ApplicationCheckWindow.h"

#include "CatalogueCheckReads.h"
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
#include "ui_ApplicationCheckWindow.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The result table: title and width of each column. The columns fit beside the list's
// scroll bar; a verdict too long for its column ends in "…" and shows whole as its tip.
const QList<ReportListModel::Column> kCheckColumns = {
    {QStringLiteral("电容型号"), 62},      {QStringLiteral("容量(μF)"), 58},
    {QStringLiteral("耐压(V)"), 52},       {QStringLiteral("壳号"), 36},
    {QStringLiteral("电容等级"), 58},      {QStringLiteral("电压比/限值"), 84},
    {QStringLiteral("温度/限值(℃)"), 86},  {QStringLiteral("反向电压/限值(V)"), 104},
    {QStringLiteral("功耗/限值(mW)"), 98}, {QStringLiteral("失效率(FIT)"), 74},
    {QStringLiteral("类型"), 36},          {QStringLiteral("结论"), 104},
};

// The column that holds the verdict, which the filter reads.
constexpr int kVerdictColumn = 11;
const QColor kOffendingColor(0xC0, 0x00, 0x00);

// The column of the figure a rule compares with its limit; -1 for none.
int offendingColumn(CheckRule rule)
{
    switch (rule) {
    case CheckRule::Voltage:
        return 5;
    case CheckRule::Temperature:
        return 6;
    case CheckRule::Reverse:
        return 7;
    case CheckRule::Power:
        return 8;
    case CheckRule::None:
        break;
    }
    return -1;
}

// The message window gives its text its width less 120 pixels: room for the short messages
// on one line, as a narrower box would break them inside a word.
constexpr int kMessageWidth = 320;

// Wide enough in the workbook for the longest condition's label.
constexpr int kConditionLabelWidth = 120;

const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

// Where the typed values are kept in the state file, with the value a first run shows.
struct RememberedBox
{
    const char* key;
    const char* box;
    const char* initial;
};
// Used by bindRemembered.
constexpr RememberedBox kRemembered[] = {
    {"check/voltage", "voltageEdit", "12"},
    {"check/rippleMa", "rippleEdit", "0"},
    {"check/frequencyKhz", "frequencyEdit", "100"},
    {"check/temperature", "temperatureEdit", "85"},
    {"check/seriesOhmPerVolt", "seriesResistanceEdit", "0.1"},
};

QString fixed(double value)
{
    return QString::number(value, 'f', 3);
}

QStringList resultCells(const CheckResult& r, double ambient)
{
    const CheckProduct& p = r.product;
    QStringList cells{p.model, formatReal(p.capacity),
                      p.voltage ? formatReal(*p.voltage) : QString(), p.caseCode, p.grade};
    if (r.verdict == CheckVerdict::NotCheckable) {
        for (int i = 0; i < 6; ++i)
            cells << QString();
    } else {
        cells << fixed(r.voltageRatio) + u'/' + fixed(r.voltageLimitRatio)
              << formatReal(ambient) + u'/' + formatReal(r.temperatureLimit)
              << (r.goesReverse ? fixed(r.reverseVolts) + u'/' + fixed(r.reverseLimit)
                                : QStringLiteral("—"))
              // Powers from microwatts to watts: three significant figures, as the failure rate.
              << fitFigure(r.powerMilliwatts) + u'/' + fitFigure(r.powerLimitMilliwatts)
              << fitFigure(r.fit) << r.style;
    }
    cells << verdictText(r);
    return cells;
}

// The exported sheet's columns: the list's, each "used/limit" pair as two columns of numbers
// that a sheet can compare and sort.
const QList<ReportListModel::Column> kExportColumns = {
    {QStringLiteral("电容型号"), 62},
    {QStringLiteral("容量(μF)"), 58},
    {QStringLiteral("耐压(V)"), 52},
    {QStringLiteral("壳号"), 36},
    {QStringLiteral("电容等级"), 58},
    {QStringLiteral("电压比"), 52},
    {QStringLiteral("电压比限值"), 66},
    {QStringLiteral("温度(℃)"), 52},
    {QStringLiteral("温度限值(℃)"), 76},
    {QStringLiteral("反向电压(V)"), 72},
    {QStringLiteral("反向电压限值(V)"), 96},
    {QStringLiteral("功耗(mW)"), 60},
    {QStringLiteral("功耗限值(mW)"), 84},
    {QStringLiteral("失效率(FIT)"), 74},
    {QStringLiteral("类型"), 36},
    {QStringLiteral("结论"), 104},
};

// The exported row: the list's cells with its numbers as numbers showing the same digits.
XlsxRow resultRow(const CheckResult& r, double ambient)
{
    const CheckProduct& p = r.product;
    const XlsxCell none{};
    const auto text = [](const QString& value) { return XlsxCell{value, std::nullopt, {}}; };
    const auto figure = [](double value) {
        return XlsxCell::value(value, QStringLiteral("0.000"));
    };
    XlsxRow row{text(p.model), XlsxCell::value(p.capacity),
                p.voltage ? XlsxCell::value(*p.voltage) : none, text(p.caseCode), text(p.grade)};
    if (r.verdict == CheckVerdict::NotCheckable) {
        for (int i = 0; i < 10; ++i)
            row << none;
    } else {
        row << figure(r.voltageRatio) << figure(r.voltageLimitRatio) << XlsxCell::value(ambient)
            << XlsxCell::value(r.temperatureLimit);
        if (r.goesReverse)
            row << figure(r.reverseVolts) << figure(r.reverseLimit);
        else
            row << text(QStringLiteral("—")) << none;
        row << XlsxCell::value(r.powerMilliwatts, fitNumberFormat(r.powerMilliwatts))
            << XlsxCell::value(r.powerLimitMilliwatts, fitNumberFormat(r.powerLimitMilliwatts))
            << XlsxCell::value(r.fit, fitNumberFormat(r.fit)) << text(r.style);
    }
    row << text(verdictText(r));
    return row;
}

// The check's conditions above the table, labelled as in the window.
std::vector<XlsxRow> conditionRows(const CheckConditions& conditions)
{
    std::vector<XlsxRow> rows;
    for (const ConditionLine& line : conditionLines(conditions)) {
        rows.push_back(
            {XlsxCell{line.label, std::nullopt, {}},
             line.number ? XlsxCell::value(*line.number) : XlsxCell{line.name, std::nullopt, {}}});
    }
    return rows;
}

// The worker's side of a check: the results sorted, and the list's rows made from them.
bool checkOnWorker(CatalogueDb& db, const CheckConditions& conditions, bool wholeCatalogue,
                   const std::vector<CheckProduct>& listed, CheckProgress& progress,
                   std::vector<CheckResult>* results, std::vector<QStringList>* rows, int* passed,
                   int* failed, QString* error)
{
    CheckData rules;
    bool counted = false; // the rows to check are in the progress's total
    // The file is read directly; a team's server through the catalogue layer.
    if (db.isServer()) {
        std::vector<CheckProduct> whole;
        if (!loadCheckData(db, &rules, error) ||
            (wholeCatalogue && !readCheckProducts(db, &whole, error, &progress)))
            return false;
        // The whole catalogue's rows move into the results.
        results->reserve(whole.size());
        for (CheckProduct& p : whole)
            results->emplace_back().product = std::move(p);
    } else {
        if (!loadCheckData(db.connection(), &rules, error))
            return false;
        if (wholeCatalogue) {
            // Each row read and each checked counts a step.
            progress.expect(2 * countCheckProducts(db.connection(), QString(), std::nullopt));
            counted = true;
            if (!readCheckResults(db.connection(), QString(), std::nullopt, results, error,
                                  &progress))
                return false;
        }
    }
    if (!wholeCatalogue) {
        results->reserve(listed.size());
        for (const CheckProduct& p : listed)
            results->emplace_back().product = p;
    }
    if (!rules.isComplete())
        qCWarning(lcCheck) << "the catalogue carries no rule data: no product can be checked";
    if (!counted)
        progress.expect(qint64(results->size()));
    for (CheckResult& r : *results) {
        if (progress.isCancelled()) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        checkInPlace(conditions, r, rules);
        progress.step();
    }
    sortResults(*results);
    rows->reserve(results->size());
    for (const CheckResult& r : *results) {
        rows->push_back(resultCells(r, conditions.ambientCelsius));
        *passed += r.verdict == CheckVerdict::Pass;
        *failed += r.verdict == CheckVerdict::Fail;
    }
    return true;
}

} // namespace

struct ApplicationCheckWindow::Outcome
{
    CheckConditions conditions;
    std::vector<CheckResult> results;
    std::vector<QStringList> rows;
    int passed = 0;
    int failed = 0;
};

ApplicationCheckWindow::ApplicationCheckWindow(CatalogueDb& db, std::vector<CheckProduct> listed,
                                               QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ApplicationCheckWindow>()), m_db(db),
      m_listed(std::move(listed)),
      // Earlier versions kept the values in corvatin.ini: read there when the state file has none.
      m_remembered(statePath(), settingsPath())
{
    ui->setupUi(this);
    skinRecordWindow(*this, QStringLiteral("校 核"), kCheckWindowFrame);
    skinActionButton(*this, "exportButton", QStringLiteral("导 出"));
    for (const VoltageDerating& level : kVoltageDerating)
        ui->levelBox->addItem(QString::fromUtf16(level.name));
    for (const FailureEnvironment& environment : kFailureEnvironments)
        ui->environmentBox->addItem(QString::fromUtf16(environment.name),
                                    QString::fromLatin1(environment.code));
    ui->resultList->setColumns(kCheckColumns);
    ui->resultList->enableSorting();
    // All rows, or those whose verdict begins so.
    ui->verdictFilter->addItem(QStringLiteral("全部"), QString());
    ui->verdictFilter->addItem(QStringLiteral("只看合格"), QStringLiteral("^合格"));
    ui->verdictFilter->addItem(QStringLiteral("只看不合格"), QStringLiteral("^不合格"));
    connect(ui->verdictFilter, &QComboBox::currentIndexChanged, this, [this] {
        ui->resultList->filterRows(kVerdictColumn,
                                   QRegularExpression(ui->verdictFilter->currentData().toString()));
    });
    bindRemembered();
    m_remembered.load();
    connect(ui->checkButton, &QAbstractButton::clicked, this, &ApplicationCheckWindow::RunCheck);
    connect(ui->exportButton, &QAbstractButton::clicked, this,
            &ApplicationCheckWindow::ExportResults);
    useDesktopKeys(*this, ui->checkButton);

    // The bar and its button show while a check runs.
    m_run = new CheckRun(this);
    m_run->showOn(ui->progressBar, ui->cancelButton);
    connect(m_run, &CheckRun::finished, this, &ApplicationCheckWindow::checkFinished);
}

ApplicationCheckWindow::~ApplicationCheckWindow() = default;

bool ApplicationCheckWindow::isChecking() const
{
    return m_run->isRunning();
}

void ApplicationCheckWindow::CancelCheck()
{
    m_run->cancel();
}

void ApplicationCheckWindow::done(int result)
{
    CancelCheck();
    QDialog::done(result);
}

void ApplicationCheckWindow::bindRemembered()
{
    for (const RememberedBox& r : kRemembered) {
        m_remembered.bind(findChild<QLineEdit*>(QLatin1String(r.box)), QLatin1String(r.key),
                          QLatin1String(r.initial));
    }
    m_remembered.bindText(ui->levelBox, QStringLiteral("check/level"), QStringLiteral("II"), 1);
    m_remembered.bindData(ui->environmentBox, QStringLiteral("check/environment"),
                          QStringLiteral("GB"), 0);
    m_remembered.bind(ui->wholeCatalogueBox, QStringLiteral("check/wholeCatalogue"), false);
}

void ApplicationCheckWindow::remember() const
{
    if (!m_remembered.save())
        qCWarning(lcCheck) << "cannot keep the check's values in" << m_remembered.statePath();
}

void ApplicationCheckWindow::RunCheck()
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
        qCWarning(lcCheck) << "conditions refused:" << message;
        CancelCheck(); // its results would pass for the new conditions'
        clearResults();
        ShowMessage(QStringLiteral("输入错误"), message, ErrorIcon, ConfirmOnly, 280);
        return;
    }
    remember();

    auto outcome = std::make_shared<Outcome>();
    outcome->conditions = *conditions;
    const bool wholeCatalogue = ui->wholeCatalogueBox->isChecked();
    m_run->start(m_db, [outcome, wholeCatalogue, listed = m_listed](
                           CatalogueDb& db, CheckProgress& progress, QString* error) {
        Outcome& o = *outcome;
        return checkOnWorker(db, o.conditions, wholeCatalogue, listed, progress, &o.results,
                             &o.rows, &o.passed, &o.failed, error);
    });
    m_outcome = outcome;
}

void ApplicationCheckWindow::checkFinished(bool cancelled, bool ok, const QString& error)
{
    const std::shared_ptr<Outcome> outcome = std::move(m_outcome);
    if (cancelled) {
        qCInfo(lcCheck) << "application check cancelled; the results on show are kept";
        ui->totalsLabel->setText(m_conditions ? QStringLiteral("校核已取消，显示的是上次的结果。")
                                              : QStringLiteral("校核已取消。"));
        return;
    }
    if (!ok) {
        qCWarning(lcDb) << "application check: reading the catalogue:" << error;
        clearResults();
        ShowMessage(QStringLiteral("校核失败"), QStringLiteral("无法读取产品目录。"), ErrorIcon,
                    ConfirmOnly, kMessageWidth);
        return;
    }
    m_results = std::move(outcome->results);
    m_conditions = outcome->conditions;
    showResults(std::move(outcome->rows), outcome->passed, outcome->failed);
}

void ApplicationCheckWindow::clearResults()
{
    // The list of an earlier check under conditions now changed would read as their results.
    m_results.clear();
    m_conditions.reset();
    ui->resultList->deleteAllRows();
    ui->totalsLabel->clear();
    ui->messageLabel->clear();
}

void ApplicationCheckWindow::showResults(std::vector<QStringList> rows, int passed, int failed)
{
    ReportListView* list = ui->resultList;
    list->deleteAllRows();
    list->setRedraw(false);
    list->appendRows(std::move(rows));
    // A failing row's figure that broke its limit in red.
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        if (const int column = offendingColumn(m_results[i].failedRule); column >= 0)
            list->listModel()->setCellTextColor(int(i), column, kOffendingColor);
    }
    list->setRedraw(true);
    ui->messageLabel->clear();
    const int unchecked = int(m_results.size()) - passed - failed;
    ui->totalsLabel->setText(
        QStringLiteral("合格 %1，不合格 %2，无法校核 %3").arg(passed).arg(failed).arg(unchecked));
}

void ApplicationCheckWindow::ExportResults()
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
    sheet.name = QStringLiteral("应用校核");
    if (m_conditions)
        sheet.lead = conditionRows(*m_conditions);
    QList<int> widths;
    for (const ReportListModel::Column& column : kExportColumns) {
        sheet.titles << column.title;
        widths << column.width;
    }
    // The first column holds the conditions' labels too.
    widths[0] = qMax(widths[0], kConditionLabelWidth);
    sheet.rows.reserve(m_results.size());
    for (const CheckResult& r : m_results)
        sheet.rows.push_back(resultRow(r, m_conditions->ambientCelsius));
    const bool existed = QFileInfo(path).isFile();
    QString why;
    if (!saveXlsxSheet(sheet, path, widths, &why)) {
        qCWarning(lcExport) << "application check: cannot write" << path << "-" << why;
        ui->messageLabel->clear();
        const QString kept = existed ? QStringLiteral("\n原有文件未改动。") : QString();
        ShowMessage(QStringLiteral("导出失败"), exportFailureText(path, why) + kept, ErrorIcon,
                    ConfirmOnly, kMessageWidth);
        return;
    }
    ui->messageLabel->setText(QStringLiteral("导出完成"));
}
