// corvatin-check: the application check of the catalogue window for scripts.
// Applies the derating, reverse-voltage and power rules to every product of
// the catalogue (or of one class and capacity) and writes the verdicts as CSV
// on standard output, or into a .csv or .xlsx file. The catalogue is the
// program's: the team's server when corvatin.ini names one, else the file.

#include "ApplicationCheck.h"
#include "CatalogueCheckReads.h"
#include "CatalogueDb.h"
#include "CsvOutput.h"
#include "CsvText.h"
#include "FailureRate.h"
#include "Numbers.h"
#include "PartsListCommand.h"
#include "RunDirectory.h"
#include "Settings.h"
#include "SqliteStatement.h"
#include "XlsxExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <sqlite3.h>

namespace {

int usageError(const QString& message)
{
    std::fprintf(stderr, "corvatin-check: %s\n(corvatin-check --help)\n", qPrintable(message));
    return 2;
}

QString environmentCodes()
{
    QStringList codes;
    for (const FailureEnvironment& e : kFailureEnvironments)
        codes << QString::fromLatin1(e.code);
    return codes.join(u", ");
}

QString defaultCatalogue()
{
    const QString installed = dataPath(QStringLiteral("\\db\\vornix.dat"));
    return QFile::exists(installed) ? installed : runPath(QStringLiteral("\\db\\vornix.dat"));
}

enum class OutputKind
{
    Csv,
    Xlsx,
};

// Reads the file's rule data and products, the class and capacity chosen in the statement.
bool readFromFile(const QString& path, const QString& productClass, std::optional<double> capacity,
                  CheckData* data, std::vector<CheckResult>* results)
{
    SqliteConnection db;
    if (!QFile::exists(path) || !db.open(path, SQLITE_OPEN_READONLY)) {
        std::fprintf(stderr, "corvatin-check: cannot open the catalogue %s %s\n", qPrintable(path),
                     qPrintable(db.errorMessage()));
        return false;
    }
    QString error;
    if (!loadCheckData(db, data, &error) ||
        !readCheckResults(db, productClass, capacity, results, &error)) {
        std::fprintf(stderr, "corvatin-check: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(error));
        return false;
    }
    return true;
}

// The same from a team's server, through the catalogue layer the program uses there; the class
// and capacity are chosen as the file's statement does, by equal values. `origin` names where
// the connection string came from: it may hold a password, so it is never printed.
bool readFromServer(const QString& connection, const QString& origin, const QString& productClass,
                    std::optional<double> capacity, CheckData* data,
                    std::vector<CheckResult>* results)
{
    CatalogueDb db;
    std::lock_guard hold(db);
    // The catalogue layer logs the server's own reason just before.
    if (!db.OpenServer(connection)) {
        std::fprintf(stderr,
                     "corvatin-check: cannot open the team's catalogue on the server of %s; "
                     "--catalogue FILE checks a catalogue file instead\n",
                     qPrintable(origin));
        return false;
    }
    db.BindRecordset();
    std::vector<CheckProduct> products;
    QString error;
    if (!loadCheckData(db, data, &error) || !readCheckProducts(db, &products, &error)) {
        std::fprintf(stderr, "corvatin-check: cannot read the team's catalogue %s: %s\n",
                     qPrintable(db.serverName()), qPrintable(error));
        return false;
    }
    for (CheckProduct& p : products) {
        if ((productClass.isEmpty() || p.productClass == productClass) &&
            (!capacity || p.capacity == *capacity))
            results->emplace_back().product = std::move(p);
    }
    return true;
}

bool writeCsvFile(const std::vector<CheckResult>& results, const QString& path)
{
    // Replaced only once complete: a failed run leaves an earlier file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(csvLine(checkRecordHeader()).toUtf8() + '\n');
        for (const CheckResult& r : results)
            file.write(checkCsvLine(r).toUtf8() + '\n');
        if (file.commit())
            return true;
    }
    std::fprintf(stderr, "corvatin-check: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

// A figure the check computes, shown as checkFigure writes it.
XlsxCell figureCell(double value)
{
    return XlsxCell::value(value, std::abs(value) < 1e9 ? QStringLiteral("0.000")
                                                        : QStringLiteral("0.000E+00"));
}

// The row of checkRecord with its numbers as numbers.
XlsxRow xlsxRecord(const CheckResult& r)
{
    const QStringList texts = checkRecord(r);
    XlsxRow row;
    for (const QString& text : texts)
        row << XlsxCell{text, std::nullopt, {}};
    const CheckProduct& p = r.product;
    row[1] = XlsxCell::value(p.capacity);
    if (p.voltage)
        row[2] = XlsxCell::value(*p.voltage);
    if (p.esr)
        row[5] = XlsxCell::value(*p.esr);
    if (r.verdict != CheckVerdict::NotCheckable) {
        row[6] = figureCell(r.voltageRatio);
        row[7] = figureCell(r.voltageLimit);
        row[8] = figureCell(r.powerMilliwatts);
        row[9] = figureCell(r.powerLimitMilliwatts);
        row[10] = XlsxCell::value(r.fit, fitNumberFormat(r.fit));
        row[13] = figureCell(r.reverseVolts);
        row[14] = figureCell(r.reverseLimit);
        row[15] = figureCell(r.temperatureLimit);
    }
    return row;
}

bool writeXlsxFile(const std::vector<CheckResult>& results, const CheckConditions& conditions,
                   const QString& path)
{
    XlsxSheetContent sheet;
    sheet.name = QStringLiteral("应用校核");
    for (const ConditionLine& line : conditionLines(conditions)) {
        sheet.lead.push_back(
            {XlsxCell{line.label, std::nullopt, {}},
             line.number ? XlsxCell::value(*line.number) : XlsxCell{line.name, std::nullopt, {}}});
    }
    sheet.titles = checkRecordHeader();
    sheet.rows.reserve(results.size());
    for (const CheckResult& r : results)
        sheet.rows.push_back(xlsxRecord(r));
    // The first column holds the conditions' labels too.
    const QList<int> widths{120, 70, 60, 50, 60, 60, 90,  90, 80,
                            100, 80, 60, 90, 90, 90, 110, 80, 240};
    QString why;
    if (saveXlsxSheet(sheet, path, widths, &why))
        return true;
    std::fprintf(stderr, "corvatin-check: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(why));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvatin-check"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "钽电容器应用校核：按电路条件对目录中每个产品校核电压降额、温度降额、反向电压和功耗，"
        "并按 MIL-HDBK-217F Notice 2 计算失效率（FIT）。\n"
        "Application check of tantalum capacitors: applies the voltage and temperature "
        "derating, reverse-voltage and power rules to every product of the catalogue and "
        "gives its failure rate (FIT) by MIL-HDBK-217F Notice 2.\n"
        "Output: CSV (UTF-8, header row) on standard output, or with --out a .csv or .xlsx "
        "file. The catalogue: the team's server of [catalogue] Server in corvatin.ini when it "
        "names one, else the program's catalogue file; --server or --catalogue chooses another. "
        "Exit code 2 for a bad or missing option, 1 when the catalogue cannot be read or the "
        "output cannot be written."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption voltage(
        QStringLiteral("voltage"),
        QStringLiteral("工作电压（V DC，0～1000）。 The DC working voltage in V (0 to 1000)."),
        QStringLiteral("V"));
    const QCommandLineOption temperature(
        QStringLiteral("temperature"),
        QStringLiteral("最高环境温度（℃，-55～200）。 The highest ambient temperature in °C "
                       "(-55 to 200)."),
        QStringLiteral("C"));
    const QCommandLineOption ripple(
        QStringLiteral("ripple-ma"),
        QStringLiteral("纹波电流（mA rms，0～100000）。 The ripple current in mA rms (0 to "
                       "100000)."),
        QStringLiteral("mA"));
    const QCommandLineOption frequency(
        QStringLiteral("frequency-khz"),
        QStringLiteral("纹波频率（kHz，0.001～100000）。 The ripple frequency in kHz (0.001 to "
                       "100000)."),
        QStringLiteral("kHz"));
    const QCommandLineOption series(
        QStringLiteral("series-ohm-per-volt"),
        QStringLiteral("串联电阻（Ω/V，0～1000），用于失效率。 The circuit resistance in ohms "
                       "per volt (0 to 1000), for the failure rate."),
        QStringLiteral("ohm/V"));
    const QCommandLineOption level(
        QStringLiteral("level"),
        QStringLiteral("降额等级：I、II 或 III。 The derating level: I, II or III."),
        QStringLiteral("level"));
    const QCommandLineOption environment(
        QStringLiteral("environment"),
        QStringLiteral("使用环境（失效率的 πE）：%1；默认 GB。 The environment of the failure "
                       "rate (πE): %1; GB by default.")
            .arg(environmentCodes()),
        QStringLiteral("code"), QStringLiteral("GB"));
    const QCommandLineOption productClass(
        QStringLiteral("class"),
        QStringLiteral("只校核此介质类型，如 片式。 Only products of this class, e.g. 片式."),
        QStringLiteral("class"));
    const QCommandLineOption capacity(
        QStringLiteral("capacity"),
        QStringLiteral("只校核此容量（µF）。 Only products of this capacitance in µF."),
        QStringLiteral("uF"));
    const QCommandLineOption catalogue(
        QStringLiteral("catalogue"),
        QStringLiteral("目录文件，不用服务器。 The catalogue file to check, instead of the "
                       "team's server or the program's own file."),
        QStringLiteral("file"));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("团队目录服务器（libpq 连接串）；默认为 corvatin.ini 中 [catalogue] "
                       "Server 的设置。 The team's catalogue server as a libpq connection string; "
                       "by default [catalogue] Server of corvatin.ini, as the program uses."),
        QStringLiteral("conninfo"));
    const QCommandLineOption out(
        QStringLiteral("out"),
        QStringLiteral("写入此文件而不是标准输出：.csv 为 CSV，.xlsx 为 Excel 工作簿。 Write this "
                       "file instead of standard output: CSV for .csv, a workbook for .xlsx."),
        QStringLiteral("file"));
    const QCommandLineOption partsList(
        QStringLiteral("parts-list"),
        QStringLiteral("校核元件清单（CSV 或 .xlsx）：每个位置按其自身条件选出最佳合格产品；"
                       "电路条件选项为清单未给出时的默认值。 Check each position of a parts list "
                       "(CSV or .xlsx) under its own conditions and choose its best passing part; "
                       "the condition options are the defaults where the list gives none."),
        QStringLiteral("file"));
    const QCommandLineOption boards(
        QStringLiteral("boards"),
        QStringLiteral("板数，用于总价；默认 1。 The number of boards the total price is for; 1 "
                       "by default."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption prefer(
        QStringLiteral("prefer"),
        QStringLiteral("优先：fit（失效率最低，默认）、price（价格最低）或 size（外壳最小）。 "
                       "Prefer the lowest FIT (default), the lowest price or the smallest case."),
        QStringLiteral("fit|price|size"), QStringLiteral("fit"));
    const QCommandLineOption lowestGrade(
        QStringLiteral("lowest-grade"),
        QStringLiteral("最低可接受等级：民品级、工业级、七专级或军品级。 The lowest acceptable "
                       "grade."),
        QStringLiteral("grade"));
    const QCommandLineOption smallerCases(
        QStringLiteral("smaller-cases"),
        QStringLiteral("封装放得下的更小外壳也可选。 A smaller case than the footprint's fits "
                       "too."));
    for (const QCommandLineOption& o :
         {voltage, temperature, ripple, frequency, series, level, environment, productClass,
          capacity, catalogue, server, out, partsList, boards, prefer, lowestGrade, smallerCases})
        parser.addOption(o);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unknown argument %1").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(partsList)) {
        PartsListCommand command;
        command.listPath = parser.value(partsList);
        // A condition not given is the window's first one, as the list's own columns override.
        const ConditionTexts defaults = defaultConditionTexts();
        auto given = [&parser](const QCommandLineOption& o, const QString& fallback) {
            return parser.isSet(o) ? parser.value(o) : fallback;
        };
        const ConditionTexts listTexts{
            given(voltage, defaults.workingVolts),      given(ripple, defaults.rippleMilliamps),
            given(frequency, defaults.rippleKilohertz), given(temperature, defaults.ambientCelsius),
            given(series, defaults.seriesOhmsPerVolt),  given(level, defaults.level),
            given(environment, defaults.environment)};
        QString why;
        const std::optional<CheckConditions> listConditions = readConditions(listTexts, &why);
        if (!listConditions)
            return usageError(why);
        command.choice.conditions = *listConditions;
        bool ok = false;
        command.boards = parser.value(boards).toInt(&ok);
        if (!ok || command.boards < 1)
            return usageError(QStringLiteral("--boards needs a whole number of at least 1"));
        const std::optional<Preference> preference = preferenceByKey(parser.value(prefer));
        if (!preference)
            return usageError(QStringLiteral("--prefer is fit, price or size"));
        command.choice.prefer = *preference;
        if (parser.isSet(lowestGrade)) {
            command.choice.lowestGrade = gradeRank(parser.value(lowestGrade));
            if (command.choice.lowestGrade < 0)
                return usageError(QStringLiteral("--lowest-grade is one of %1")
                                      .arg(gradesFromLowest().join(u", ")));
        }
        command.choice.smallerCases = parser.isSet(smallerCases);
        if (parser.isSet(productClass) || parser.isSet(capacity))
            return usageError(QStringLiteral("--class and --capacity do not go with --parts-list"));
        if (parser.isSet(catalogue) && parser.isSet(server))
            return usageError(QStringLiteral("--catalogue and --server exclude each other"));
        if (parser.isSet(out)) {
            if (QFileInfo(parser.value(out)).suffix().compare(u"xlsx", Qt::CaseInsensitive) != 0)
                return usageError(QStringLiteral("--out with --parts-list needs a .xlsx file"));
            command.xlsxPath = parser.value(out);
        }
        if (parser.isSet(catalogue)) {
            command.catalogueFile = parser.value(catalogue);
        } else if (parser.isSet(server)) {
            command.server = parser.value(server);
            command.serverOrigin = QStringLiteral("--server");
        } else if (!settings().catalogueServer.isEmpty()) {
            command.server = settings().catalogueServer;
            command.serverOrigin = QStringLiteral("[catalogue] Server in %1").arg(settingsPath());
        } else {
            command.catalogueFile = defaultCatalogue();
        }
        return runPartsListCommand(command);
    }
    for (const QCommandLineOption& o : {boards, prefer, lowestGrade, smallerCases}) {
        if (parser.isSet(o))
            return usageError(
                QStringLiteral("--%1 goes with --parts-list").arg(o.names().constFirst()));
    }
    for (const QCommandLineOption& o : {voltage, temperature, ripple, frequency, series, level}) {
        if (!parser.isSet(o))
            return usageError(QStringLiteral("--%1 is missing").arg(o.names().constFirst()));
    }

    const ConditionTexts texts{parser.value(voltage),    parser.value(ripple),
                               parser.value(frequency),  parser.value(temperature),
                               parser.value(series),     parser.value(level),
                               parser.value(environment)};
    QString message;
    const std::optional<CheckConditions> conditions = readConditions(texts, &message);
    if (!conditions)
        return usageError(message);
    std::optional<double> capacityFilter;
    if (parser.isSet(capacity)) {
        double value = 0;
        if (!parseRealStrict(parser.value(capacity), &value) || value <= 0)
            return usageError(QStringLiteral("--capacity needs a positive number of µF"));
        capacityFilter = value;
    }
    if (parser.isSet(catalogue) && parser.isSet(server))
        return usageError(QStringLiteral("--catalogue and --server exclude each other"));
    std::optional<OutputKind> outputKind;
    if (parser.isSet(out)) {
        const QString suffix = QFileInfo(parser.value(out)).suffix();
        if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0)
            outputKind = OutputKind::Csv;
        else if (suffix.compare(u"xlsx", Qt::CaseInsensitive) == 0)
            outputKind = OutputKind::Xlsx;
        else
            return usageError(QStringLiteral("--out needs a file ending in .csv or .xlsx"));
    }

    const QString productFilter = parser.value(productClass);
    CheckData data;
    std::vector<CheckResult> results;
    bool read = false;
    if (parser.isSet(catalogue)) {
        read =
            readFromFile(parser.value(catalogue), productFilter, capacityFilter, &data, &results);
    } else if (parser.isSet(server)) {
        read = readFromServer(parser.value(server), QStringLiteral("--server"), productFilter,
                              capacityFilter, &data, &results);
    } else if (!settings().catalogueServer.isEmpty()) {
        read = readFromServer(settings().catalogueServer,
                              QStringLiteral("[catalogue] Server in %1").arg(settingsPath()),
                              productFilter, capacityFilter, &data, &results);
    } else {
        read = readFromFile(defaultCatalogue(), productFilter, capacityFilter, &data, &results);
    }
    if (!read)
        return 1;
    if (results.empty()) {
        // A header alone reads like a catalogue that has nothing: say what matched nothing.
        QStringList filters;
        if (parser.isSet(productClass))
            filters << QStringLiteral("--class \"%1\"").arg(productFilter);
        if (capacityFilter)
            filters << QStringLiteral("--capacity %1").arg(formatReal(*capacityFilter));
        if (filters.isEmpty())
            std::fputs("corvatin-check: the catalogue holds no products\n", stderr);
        else
            std::fprintf(stderr, "corvatin-check: no product matches %s\n",
                         qPrintable(filters.join(u' ')));
    }

    int notCheckable = 0;
    for (CheckResult& r : results) {
        checkInPlace(*conditions, r, data);
        if (r.verdict == CheckVerdict::NotCheckable)
            ++notCheckable;
    }
    sortResults(results);
    if (notCheckable > 0)
        std::fprintf(stderr,
                     "corvatin-check: %d products could not be checked (missing rated voltage, "
                     "ESR or rating data, or figures out of range); they are listed as fail with "
                     "no rule\n",
                     notCheckable);

    if (!outputKind)
        return writeCsvToStandardOutput(
                   checkRecordHeader(), results.size(),
                   [&results](std::size_t i) { return checkCsvLine(results[i]); })
                   ? 0
                   : 1;
    const bool written = *outputKind == OutputKind::Csv
                             ? writeCsvFile(results, parser.value(out))
                             : writeXlsxFile(results, *conditions, parser.value(out));
    return written ? 0 : 1;
}
