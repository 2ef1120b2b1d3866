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
    QString error;
    if (saveXlsxSheet(sheet, path, widths, &error))
        return true;
    std::fprintf(stderr, "corvatin-check: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(error));
    return false;
}

// What the command line gives: each option's value (its default when not given) and whether
// it was given.
struct OptionValue
{
    QString name;
    QString value;
    bool set = false;
};
struct CommandLine
{
    OptionValue voltage, temperature, ripple, frequency, series, level, environment, productClass,
        capacity, catalogue, server, out, partsList, boards, prefer, lowestGrade, smallerCases;
};

// One option of the command: its name, its value's name in the help (none for a switch), its
// help text (UTF-8; the environment's holds %1 for the codes), its default, and the field of
// CommandLine its value goes to. Read by parseCommandLine, in the order --help lists them.
struct OptionRow
{
    const char* name;
    const char* valueName;
    const char* help;
    const char* defaultValue;
    OptionValue CommandLine::*value;
};
const OptionRow kOptions[] = {
    {"voltage", "V", "工作电压（V DC，0～1000）。 The DC working voltage in V (0 to 1000).",
     nullptr, &CommandLine::voltage},
    {"temperature", "C",
     "最高环境温度（℃，-55～200）。 The highest ambient temperature in °C "
     "(-55 to 200).",
     nullptr, &CommandLine::temperature},
    {"ripple-ma", "mA",
     "纹波电流（mA rms，0～100000）。 The ripple current in mA rms (0 to "
     "100000).",
     nullptr, &CommandLine::ripple},
    {"frequency-khz", "kHz",
     "纹波频率（kHz，0.001～100000）。 The ripple frequency in kHz (0.001 to "
     "100000).",
     nullptr, &CommandLine::frequency},
    {"series-ohm-per-volt", "ohm/V",
     "串联电阻（Ω/V，0～1000），用于失效率。 The circuit resistance in ohms "
     "per volt (0 to 1000), for the failure rate.",
     nullptr, &CommandLine::series},
    {"level", "level", "降额等级：I、II 或 III。 The derating level: I, II or III.", nullptr,
     &CommandLine::level},
    {"environment", "code",
     "使用环境（失效率的 πE）：%1；默认 GB。 The environment of the failure "
     "rate (πE): %1; GB by default.",
     "GB", &CommandLine::environment},
    {"class", "class", "只校核此介质类型，如 片式。 Only products of this class, e.g. 片式.",
     nullptr, &CommandLine::productClass},
    {"capacity", "uF", "只校核此容量（µF）。 Only products of this capacitance in µF.", nullptr,
     &CommandLine::capacity},
    {"catalogue", "file",
     "目录文件，不用服务器。 The catalogue file to check, instead of the "
     "team's server or the program's own file.",
     nullptr, &CommandLine::catalogue},
    {"server", "conninfo",
     "团队目录服务器（libpq 连接串）；默认为 corvatin.ini 中 [catalogue] "
     "Server 的设置。 The team's catalogue server as a libpq connection string; "
     "by default [catalogue] Server of corvatin.ini, as the program uses.",
     nullptr, &CommandLine::server},
    {"out", "file",
     "写入此文件而不是标准输出：.csv 为 CSV，.xlsx 为 Excel 工作簿。 Write this "
     "file instead of standard output: CSV for .csv, a workbook for .xlsx.",
     nullptr, &CommandLine::out},
    {"parts-list", "file",
     "校核元件清单（CSV 或 .xlsx）：每个位置按其自身条件选出最佳合格产品；"
     "电路条件选项为清单未给出时的默认值。 Check each position of a parts list "
     "(CSV or .xlsx) under its own conditions and choose its best passing part; "
     "the condition options are the defaults where the list gives none.",
     nullptr, &CommandLine::partsList},
    {"boards", "N",
     "板数，用于总价；默认 1。 The number of boards the total price is for; 1 "
     "by default.",
     "1", &CommandLine::boards},
    {"prefer", "fit|price|size",
     "优先：fit（失效率最低，默认）、price（价格最低）或 size（外壳最小）。 "
     "Prefer the lowest FIT (default), the lowest price or the smallest case.",
     "fit", &CommandLine::prefer},
    {"lowest-grade", "grade",
     "最低可接受等级：民品级、工业级、七专级或军品级。 The lowest acceptable "
     "grade.",
     nullptr, &CommandLine::lowestGrade},
    {"smaller-cases", nullptr,
     "封装放得下的更小外壳也可选。 A smaller case than the footprint's fits "
     "too.",
     nullptr, &CommandLine::smallerCases},
};

enum class Parsed
{
    Run,
    Help, // the help is printed
    Error,
};

// Reads the arguments by kOptions into *line; on a fault the message for usageError in *error.
Parsed parseCommandLine(const QStringList& arguments, CommandLine* line, QString* error)
{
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
    std::vector<QCommandLineOption> options;
    for (const OptionRow& row : kOptions) {
        QString help = QString::fromUtf8(row.help);
        if (help.contains(u"%1"))
            help = help.arg(environmentCodes());
        options.emplace_back(QString::fromLatin1(row.name), help,
                             row.valueName ? QString::fromLatin1(row.valueName) : QString(),
                             row.defaultValue ? QString::fromLatin1(row.defaultValue) : QString());
        parser.addOption(options.back());
    }

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return Parsed::Error;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Parsed::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unknown argument %1").arg(parser.positionalArguments().constFirst());
        return Parsed::Error;
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        OptionValue& value = line->*kOptions[i].value;
        value.name = options[i].names().constFirst();
        value.value = parser.value(options[i]);
        value.set = parser.isSet(options[i]);
    }
    return Parsed::Run;
}

// Where the catalogue is read from: --catalogue, --server, the program's server, else its file.
struct CatalogueChoice
{
    bool onServer = false;
    QString file;
    QString server;
    QString serverOrigin;
};
CatalogueChoice chooseCatalogue(const CommandLine& line)
{
    if (line.catalogue.set)
        return {false, line.catalogue.value, {}, {}};
    if (line.server.set)
        return {true, {}, line.server.value, QStringLiteral("--server")};
    if (!settings().catalogueServer.isEmpty())
        return {true,
                {},
                settings().catalogueServer,
                QStringLiteral("[catalogue] Server in %1").arg(settingsPath())};
    return {false, defaultCatalogue(), {}, {}};
}

int runPartsList(const CommandLine& line)
{
    PartsListCommand command;
    command.listPath = line.partsList.value;
    // A condition not given is the window's first one, as the list's own columns override.
    const ConditionTexts defaults = defaultConditionTexts();
    auto given = [](const OptionValue& o, const QString& fallback) {
        return o.set ? o.value : fallback;
    };
    const ConditionTexts listTexts{given(line.voltage, defaults.workingVolts),
                                   given(line.ripple, defaults.rippleMilliamps),
                                   given(line.frequency, defaults.rippleKilohertz),
                                   given(line.temperature, defaults.ambientCelsius),
                                   given(line.series, defaults.seriesOhmsPerVolt),
                                   given(line.level, defaults.level),
                                   given(line.environment, defaults.environment)};
    QString error;
    const std::optional<CheckConditions> listConditions = readConditions(listTexts, &error);
    if (!listConditions)
        return usageError(error);
    command.choice.conditions = *listConditions;
    bool ok = false;
    command.boards = line.boards.value.toInt(&ok);
    if (!ok || command.boards < 1)
        return usageError(QStringLiteral("--boards needs a whole number of at least 1"));
    const std::optional<Preference> preference = preferenceByKey(line.prefer.value);
    if (!preference)
        return usageError(QStringLiteral("--prefer is fit, price or size"));
    command.choice.prefer = *preference;
    if (line.lowestGrade.set) {
        command.choice.lowestGrade = gradeRank(line.lowestGrade.value);
        if (command.choice.lowestGrade < 0)
            return usageError(
                QStringLiteral("--lowest-grade is one of %1").arg(gradesFromLowest().join(u", ")));
    }
    command.choice.smallerCases = line.smallerCases.set;
    if (line.productClass.set || line.capacity.set)
        return usageError(QStringLiteral("--class and --capacity do not go with --parts-list"));
    if (line.catalogue.set && line.server.set)
        return usageError(QStringLiteral("--catalogue and --server exclude each other"));
    if (line.out.set) {
        if (QFileInfo(line.out.value).suffix().compare(u"xlsx", Qt::CaseInsensitive) != 0)
            return usageError(QStringLiteral("--out with --parts-list needs a .xlsx file"));
        command.xlsxPath = line.out.value;
    }
    const CatalogueChoice source = chooseCatalogue(line);
    command.catalogueFile = source.file;
    command.server = source.server;
    command.serverOrigin = source.serverOrigin;
    return runPartsListCommand(command);
}

int runCheck(const CommandLine& line)
{
    for (const OptionValue* o :
         {&line.boards, &line.prefer, &line.lowestGrade, &line.smallerCases}) {
        if (o->set)
            return usageError(QStringLiteral("--%1 goes with --parts-list").arg(o->name));
    }
    for (const OptionValue* o : {&line.voltage, &line.temperature, &line.ripple, &line.frequency,
                                 &line.series, &line.level}) {
        if (!o->set)
            return usageError(QStringLiteral("--%1 is missing").arg(o->name));
    }

    const ConditionTexts texts{line.voltage.value,     line.ripple.value, line.frequency.value,
                               line.temperature.value, line.series.value, line.level.value,
                               line.environment.value};
    QString error;
    const std::optional<CheckConditions> conditions = readConditions(texts, &error);
    if (!conditions)
        return usageError(error);
    std::optional<double> capacityFilter;
    if (line.capacity.set) {
        double value = 0;
        if (!parseRealStrict(line.capacity.value, &value) || value <= 0)
            return usageError(QStringLiteral("--capacity needs a positive number of µF"));
        capacityFilter = value;
    }
    if (line.catalogue.set && line.server.set)
        return usageError(QStringLiteral("--catalogue and --server exclude each other"));
    std::optional<OutputKind> outputKind;
    if (line.out.set) {
        const QString suffix = QFileInfo(line.out.value).suffix();
        if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0)
            outputKind = OutputKind::Csv;
        else if (suffix.compare(u"xlsx", Qt::CaseInsensitive) == 0)
            outputKind = OutputKind::Xlsx;
        else
            return usageError(QStringLiteral("--out needs a file ending in .csv or .xlsx"));
    }

    const QString productFilter = line.productClass.value;
    CheckData data;
    std::vector<CheckResult> results;
    const CatalogueChoice source = chooseCatalogue(line);
    const bool read =
        !source.onServer ? readFromFile(source.file, productFilter, capacityFilter, &data, &results)
                         : readFromServer(source.server, source.serverOrigin, productFilter,
                                          capacityFilter, &data, &results);
    if (!read)
        return 1;
    if (results.empty()) {
        // A header alone reads like a catalogue that has nothing: say what matched nothing.
        QStringList filters;
        if (line.productClass.set)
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
                             ? writeCsvFile(results, line.out.value)
                             : writeXlsxFile(results, *conditions, line.out.value);
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvatin-check"));
    CommandLine line;
    QString error;
    switch (parseCommandLine(QCoreApplication::arguments(), &line, &error)) {
    case Parsed::Help:
        return 0;
    case Parsed::Error:
        return usageError(error);
    case Parsed::Run:
        break;
    }
    return line.partsList.set ? runPartsList(line) : runCheck(line);
}
