#include "Gbk.h"
#include "PartValues.h"
#include "PartsList.h"
#include "PartsListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <xlsxwriter.h>
#include <zip.h>

// Reading parts lists: the texts of values and footprints, and the files of several
// programs giving the same positions.
class TestPartsList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void values_data();
    void values();
    void footprints_data();
    void footprints();
    void otherParts_data();
    void otherParts();
    void formats_data();
    void formats();
    void unreadableLinesKeepTheirPlace();
    void notAPartsList_data();
    void notAPartsList();
    void notAFile_data();
    void notAFile();
    void workbookUnpackingPastTheLimit_data();
    void workbookUnpackingPastTheLimit();
    void longListReadARowAtATime();
    void conditionColumns();
    void notPlaced_data();
    void notPlaced();
    void titles_data();
    void titles();
    void describedLines();
    void kinds_data();
    void kinds();
    void orderingCodes_data();
    void orderingCodes();
    void namedParts_data();
    void namedParts();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
    QString m_xlsx;
};

namespace {

// The positions every fixture list holds, in order; beside them a resistor and a ceramic
// capacitor that are set aside, and a line whose value cannot be read.
struct Expected
{
    const char* reference;
    int quantity;
    double microfarads;
    std::optional<double> ratedVolts;
    const char* caseCode;
    const char* eiaCode;
};
const Expected kExpected[] = {
    {"C3,C7", 2, 10, std::nullopt, "", "3528"}, {"C5", 1, 4.7, 35, "", "7343"},
    {"C9", 1, 10, std::nullopt, "B", ""},       {"C12", 1, 22, std::nullopt, "", "7343"},
    {"C20", 1, 0, std::nullopt, "", ""},
};

const char kKicad[] =
    "\"Reference\",\"Value\",\"Footprint\",\"Qty\",\"DNP\"\n"
    "\"C3,C7\",\"10uF\",\"Capacitor_Tantalum_SMD:CP_EIA-3528-21_Kemet-B\",\"2\",\"\"\n"
    "\"C5\",\"4.7uF/35V\",\"Capacitor_Tantalum_SMD:CP_EIA-7343-31_Kemet-D\",\"1\",\"\"\n"
    "\"R1\",\"10k\",\"Resistor_SMD:R_0603_1608Metric\",\"1\",\"\"\n"
    "\"C9\",\"106\",\"B\",\"1\",\"\"\n"
    "\"C1\",\"100nF\",\"Capacitor_SMD:C_0603_1608Metric\",\"1\",\"\"\n"
    "\"C12\",\"22µF\",\"TantalC_SizeD_EIA-7343\",\"1\",\"\"\n"
    "\"C20\",\"uF\",\"B\",\"1\",\"\"\n";

// Altium's columns in its own order, a title line above, references with a space.
const char kAltium[] = "Bill of Materials for Board.PcbDoc\r\n"
                       "\r\n"
                       "Comment,Description,Designator,Footprint,LibRef,Quantity\r\n"
                       "10uF,\"Tantalum, 10%\",\"C3, C7\",CASE-B_3528,CAP_TANT,2\r\n"
                       "4u7 35V,Tantalum,C5,7343-31,CAP_TANT,1\r\n"
                       "10k,Resistor,R1,0603,RES,1\r\n"
                       "10UF B,Tantalum,C9,,CAP_TANT,1\r\n"
                       "100nF X7R,Ceramic,C1,C0603,CAP,1\r\n"
                       "22μF,Tantalum,C12,EIA-7343,CAP_TANT,1\r\n"
                       "uF,Tantalum,C20,B,CAP_TANT,1\r\n";

} // namespace

QString TestPartsList::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestPartsList::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The workbook as a spreadsheet program keeps it: shared strings, numbers as numbers.
    m_xlsx = m_dir.filePath("list.xlsx");
    lxw_workbook* workbook = workbook_new(qPrintable(m_xlsx));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "清单");
    const char* titles[] = {"位号", "数量", "容量", "额定电压", "封装"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
    struct Row
    {
        const char* reference;
        double quantity;
        const char* value;
        const char* rated;
        const char* footprint;
    };
    const Row rows[] = {
        {"C3,C7", 2, "10uF", "", "EIA-3528"},
        {"C5", 1, "4.7uF", "35V", "7343-31"},
        {"R1", 1, "10k", "", "R_0603"},
        {"C9", 1, nullptr, "", "B"},
        {"C1", 1, "0.1uF/X7R", "", "C_0603"},
        {"C12", 1, "22u", "", "CP_Tantalum_Case-D_EIA-7343"},
        {"C20", 1, "uF", "", "B"},
    };
    for (int r = 0; r < int(std::size(rows)); ++r) {
        const Row& row = rows[r];
        const lxw_row_t at = lxw_row_t(r + 1);
        worksheet_write_string(sheet, at, 0, row.reference, nullptr);
        worksheet_write_number(sheet, at, 1, row.quantity, nullptr);
        if (row.value)
            worksheet_write_string(sheet, at, 2, row.value, nullptr);
        else
            worksheet_write_number(sheet, at, 2, 106, nullptr); // the code typed as a number
        if (*row.rated)
            worksheet_write_string(sheet, at, 3, row.rated, nullptr);
        worksheet_write_string(sheet, at, 4, row.footprint, nullptr);
    }
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
}

void TestPartsList::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("microfarads");
    QTest::addColumn<double>("volts"); // 0: none given
    QTest::addColumn<QString>("caseCode");

    QTest::addRow("uF") << "10uF" << true << 10.0 << 0.0 << "";
    QTest::addRow("micro sign") << "10µF" << true << 10.0 << 0.0 << "";
    QTest::addRow("Greek mu without F") << "10μ" << true << 10.0 << 0.0 << "";
    QTest::addRow("u alone") << "10u" << true << 10.0 << 0.0 << "";
    QTest::addRow("prefix as the point") << "4u7" << true << 4.7 << 0.0 << "";
    QTest::addRow("with a voltage after a slash") << "4.7uF/35V" << true << 4.7 << 35.0 << "";
    QTest::addRow("with a voltage after a space") << "10uF 16V" << true << 10.0 << 16.0 << "";
    QTest::addRow("voltage with its point as V") << "22u 6V3" << true << 22.0 << 6.3 << "";
    QTest::addRow("nano") << "100n" << true << 0.1 << 0.0 << "";
    QTest::addRow("decimal uF") << "0.1uF" << true << 0.1 << 0.0 << "";
    QTest::addRow("three-digit code") << "106" << true << 10.0 << 0.0 << "";
    QTest::addRow("three-digit code of 0.1 uF") << "104" << true << 0.1 << 0.0 << "";
    QTest::addRow("upper case with a case letter") << "10UF/16V/B" << true << 10.0 << 16.0 << "B";
    QTest::addRow("with a tolerance and a word")
        << "47uF 10% Tantalum" << true << 47.0 << 0.0 << "";
    // As buyers and design programs write them.
    QTest::addRow("tolerance against the unit") << "10uF±10% 25V" << true << 10.0 << 25.0 << "";
    QTest::addRow("tolerance as +/-") << "10uF +/-10%" << true << 10.0 << 0.0 << "";
    QTest::addRow("a space before the unit") << "6.8 uF 20V" << true << 6.8 << 20.0 << "";
    QTest::addRow("a space before µF") << "10 µF" << true << 10.0 << 0.0 << "";
    QTest::addRow("a space before V") << "100uF 16 V" << true << 100.0 << 16.0 << "";
    QTest::addRow("a decimal comma") << "4,7µF" << true << 4.7 << 0.0 << "";
    QTest::addRow("a decimal comma and a voltage") << "4,7uF/6V3" << true << 4.7 << 6.3 << "";
    QTest::addRow("lower-case unit") << "22uf" << true << 22.0 << 0.0 << "";
    QTest::addRow("description-like with an EIA size")
        << "TANT 22UF 10V 20% 3528" << true << 22.0 << 10.0 << "3528";
    QTest::addRow("an EIA size with its height")
        << "47uF 10V 7343-31" << true << 47.0 << 10.0 << "7343-31";
    QTest::addRow("a case as 壳") << "10uF/16V B壳" << true << 10.0 << 16.0 << "B壳";
    QTest::addRow("a case as 型, first") << "C型 22uF 25V" << true << 22.0 << 25.0 << "C型";
    QTest::addRow("a size no table has") << "10uF 9999" << false << 0.0 << 0.0 << "";
    QTest::addRow("no unit") << "10" << false << 0.0 << 0.0 << "";
    QTest::addRow("no number") << "uF" << false << 0.0 << 0.0 << "";
    QTest::addRow("beyond any number") << "1e400u" << false << 0.0 << 0.0 << "";
    QTest::addRow("zero") << "0uF" << false << 0.0 << 0.0 << "";
    QTest::addRow("two voltages") << "10uF 16V 25V" << false << 0.0 << 0.0 << "";
    QTest::addRow("empty") << "" << false << 0.0 << 0.0 << "";
}

void TestPartsList::values()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    const std::optional<PartValue> value = readPartValue(text);
    QCOMPARE(value.has_value(), readable);
    if (!readable)
        return;
    QFETCH(double, microfarads);
    QFETCH(double, volts);
    QFETCH(QString, caseCode);
    // Exactly the catalogue's figure: 0.1 from "100n" is the 0.1 stored.
    QCOMPARE(value->microfarads, microfarads);
    QCOMPARE(value->ratedVolts.value_or(0), volts);
    QCOMPARE(value->caseCode, caseCode);
}

void TestPartsList::footprints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("caseCode");
    QTest::addColumn<QString>("eiaCode");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height"); // 0: none given

    QTest::addRow("nothing") << "" << true << ""
                             << "" << 0.0 << 0.0 << 0.0;
    QTest::addRow("the catalogue's letter") << "B" << true << "B"
                                            << "" << 0.0 << 0.0 << 0.0;
    QTest::addRow("the catalogue's letter in Chinese") << "C型" << true << "C"
                                                       << "" << 0.0 << 0.0 << 0.0;
    QTest::addRow("a leaded case number") << "3" << true << "3"
                                          << "" << 0.0 << 0.0 << 0.0;
    QTest::addRow("EIA 3216") << "3216" << true << ""
                              << "3216" << 3.2 << 1.6 << 0.0;
    QTest::addRow("EIA 3528") << "3528" << true << ""
                              << "3528" << 3.5 << 2.8 << 0.0;
    QTest::addRow("EIA 6032") << "6032" << true << ""
                              << "6032" << 6.0 << 3.2 << 0.0;
    QTest::addRow("EIA 7343") << "7343" << true << ""
                              << "7343" << 7.3 << 4.3 << 0.0;
    QTest::addRow("EIA 7343 with its height") << "7343-31" << true << ""
                                              << "7343" << 7.3 << 4.3 << 3.1;
    QTest::addRow("KiCad library name") << "CP_Tantalum_Case-B_EIA-3528-21_Kemet-B" << true << ""
                                        << "3528" << 3.5 << 2.8 << 2.1;
    QTest::addRow("library name with the EIA letter only") << "TantalC_SizeD" << true << ""
                                                           << "7343" << 7.3 << 4.3 << 0.0;
    QTest::addRow("library name with size and letter") << "TantalC_SizeD_EIA-7343" << true << ""
                                                       << "7343" << 7.3 << 4.3 << 0.0;
    // Kemet's "E" is not the EIA table's: not guessed.
    QTest::addRow("a letter the table leaves out") << "Case-E" << false << ""
                                                   << "" << 0.0 << 0.0 << 0.0;
    QTest::addRow("an unknown size") << "9999" << false << ""
                                     << "" << 0.0 << 0.0 << 0.0;
    QTest::addRow("a word") << "SMD" << false << ""
                            << "" << 0.0 << 0.0 << 0.0;
}

void TestPartsList::footprints()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    const std::optional<Footprint> f = readFootprint(text);
    QCOMPARE(f.has_value(), readable);
    if (!readable)
        return;
    QFETCH(QString, caseCode);
    QFETCH(QString, eiaCode);
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(double, height);
    QCOMPARE(f->caseCode, caseCode);
    QCOMPARE(f->eiaCode, eiaCode);
    QCOMPARE(f->length, length);
    QCOMPARE(f->width, width);
    QCOMPARE(f->height.value_or(0), height);
}

void TestPartsList::otherParts_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("footprint");
    QTest::addColumn<bool>("other");

    QTest::addRow("resistor") << "R5"
                              << "10k"
                              << "R_0603_1608Metric" << true;
    QTest::addRow("IC") << "U2"
                        << "LM317"
                        << "SOT-223" << true;
    QTest::addRow("ceramic by footprint") << "C1"
                                          << "100nF"
                                          << "C_0603_1608Metric" << true;
    QTest::addRow("ceramic by bare imperial size") << "C1"
                                                   << "1uF"
                                                   << "0805" << true;
    QTest::addRow("ceramic by dielectric") << "C1"
                                           << "10uF X5R"
                                           << "" << true;
    QTest::addRow("aluminium electrolytic") << "C4"
                                            << "100uF"
                                            << "CP_Elec_6.3x5.8" << true;
    QTest::addRow("tantalum chip") << "C3"
                                   << "10uF"
                                   << "CP_EIA-3528-21_Kemet-B" << false;
    QTest::addRow("tantalum radial") << "C3"
                                     << "10uF"
                                     << "CP_Radial_Tantal_D5.0mm_P2.50mm" << false;
    QTest::addRow("tantalum without a reference") << ""
                                                  << "10uF"
                                                  << "B" << false;
    QTest::addRow("tantalum with a CT reference") << "CT4"
                                                  << "10uF"
                                                  << "7343" << false;
    QTest::addRow("an unreadable capacitor stays") << "C8"
                                                   << "??"
                                                   << "" << false;
}

void TestPartsList::otherParts()
{
    QFETCH(QString, reference);
    QFETCH(QString, value);
    QFETCH(QString, footprint);
    QFETCH(bool, other);
    QCOMPARE(isOtherPart(reference, value, footprint), other);
}

void TestPartsList::formats_data()
{
    QTest::addColumn<QString>("path");

    QTest::addRow("KiCad CSV") << write("kicad.csv", kKicad);
    QTest::addRow("Altium CSV with a title line") << write("altium.csv", kAltium);
    QTest::addRow("KiCad CSV with a UTF-8 BOM")
        << write("bom.csv", "\xEF\xBB\xBF" + QByteArray(kKicad));
    // Chinese Excel's CSV: GBK, semicolons in a European locale, the rated voltage apart.
    const QString gbk = "元件清单\n"
                        "位号;容量;额定电压;外壳;数量\n"
                        "C3,C7;10μF;;EIA 3528;2\n"
                        "C5;4.7uF;35;7343-31;1\n"
                        "R1;10kΩ;;0603;1\n"
                        "C9;10u;;B型;1\n"
                        "C1;0.1uF 陶瓷;;0603;1\n"
                        "C12;22uF;;7343;1\n"
                        "C20;uF;;B;1\n";
    QTest::addRow("GBK CSV with semicolons") << write("gbk.csv", toGbk(gbk));
    // Excel's "Unicode text" and other programs' UTF-16, with the byte-order mark either way.
    const QString kicad = QString::fromUtf8(kKicad);
    QByteArray littleEndian("\xFF\xFE");
    QByteArray bigEndian("\xFE\xFF");
    for (const QChar c : kicad) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        littleEndian.append(low).append(high);
        bigEndian.append(high).append(low);
    }
    QTest::addRow("UTF-16 LE with a BOM") << write("utf16le.csv", littleEndian);
    QTest::addRow("UTF-16 BE with a BOM") << write("utf16be.csv", bigEndian);
    // A line typed in where the system's code page is GBK, among UTF-8 ones (22µF stays 22 µF).
    QByteArray mixed(kKicad);
    mixed.replace("\"10k\"", "\"" + toGbk("10k 电阻") + "\"");
    QTest::addRow("UTF-8 with a GBK line") << write("mixed.csv", mixed);
    QTest::addRow("xlsx") << m_xlsx;
    // The KiCad CSV above opened in LibreOffice Calc and saved as .xlsx
    // (soffice --headless --convert-to xlsx --infilter=CSV:44,34,76,1): its own styles, inline
    // attributes and numbers where the CSV had digits.
    QTest::addRow("xlsx saved by LibreOffice")
        << QStringLiteral(PARTSLIST_TEST_DATA "/kicad-bom-libreoffice.xlsx");
}

void TestPartsList::formats()
{
    QFETCH(QString, path);
    PartsList list;
    QString message;
    QVERIFY2(readPartsList(path, &list, &message), qPrintable(message));
    QCOMPARE(list.otherParts, 2);
    QCOMPARE(list.lines.size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const Expected& e = kExpected[i];
        const PartsListLine& line = list.lines[i];
        QCOMPARE(QString(line.reference).remove(u' '), QString(e.reference));
        QCOMPARE(line.quantity, e.quantity);
        if (e.microfarads == 0) {
            QCOMPARE(line.reason, "无法识别容量");
            continue;
        }
        QVERIFY2(line.isReadable(), qPrintable(line.reason));
        QCOMPARE(line.microfarads.value_or(0), e.microfarads);
        QCOMPARE(line.ratedVolts, e.ratedVolts);
        QCOMPARE(line.footprint.caseCode, QString(e.caseCode));
        QCOMPARE(line.footprint.eiaCode, QString(e.eiaCode));
    }
}

void TestPartsList::unreadableLinesKeepTheirPlace()
{
    const CellRows rows = {
        {"Ref", "Value", "Package", "Qty"}, {"C1", "10uF", "B", "1"}, {"C2", "10uF", "SMD", "1"},
        {"C3", "10uF", "B", "two"},         {"C4", "10uF", "B", "0"}, {"C5", "22uF", "3528", "3"},
    };
    PartsList list;
    QString message;
    QVERIFY(readPartsListRows(rows, &list, &message));
    QCOMPARE(list.lines.size(), 5u);
    QCOMPARE(list.lines[0].reason, "");
    QCOMPARE(list.lines[1].reason, "无法识别封装");
    QCOMPARE(list.lines[2].reason, "无法识别数量");
    // A quantity of 0 is a part not placed (notPlaced), not an unreadable one.
    QCOMPARE(list.lines[3].reason, "");
    QVERIFY(list.lines[3].notFitted);
    QCOMPARE(list.lines[4].reason, "");
    QCOMPARE(list.lines[4].quantity, 3);
    QCOMPARE(list.lines[4].fileRow, 6);
}

void TestPartsList::notAPartsList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::addRow("a CSV of something else") << write("prices.csv", "name,price\napple,3\n")
                                             << "不是元件清单：找不到“容量”（Value）列。";
    QTest::addRow("an empty file")
        << write("empty.csv", "") << "不是元件清单：找不到“容量”（Value）列。";
    QTest::addRow("an old binary workbook")
        << write("old.xls", QByteArray("\xD0\xCF\x11\xE0\0\0\0\0", 8))
        << "只能读取 CSV 或 .xlsx 格式的元件清单。";
    QTest::addRow("a broken zip") << write("broken.xlsx", "PK\x03\x04garbage")
                                  << "无法读取该 Excel 文件。";
    QTest::addRow("no such file") << m_dir.filePath("missing.csv") << "无法打开该文件。";
    QTest::addRow("a NUL byte in a line")
        << write("nul.csv", QByteArray("Ref,Value,Case\nC1,10uF,B\nC2,10\0uF,B\nC3,22uF,B\n", 45))
        << "第 3 行含有空字节（NUL），文件可能已损坏。";
    QTest::addRow("a quote that is never closed") << write("quote.csv", "Ref,Value,Case,Qty\n"
                                                                        "C1,10uF,B,1\n"
                                                                        "\"C2,C3,10uF,B,2\n"
                                                                        "C4,22uF,B,1\n"
                                                                        "C5,22uF,B,1\n")
                                                  << "第 3 行的引号没有结束。";
    QTest::addRow("a quote never closed after blank lines")
        << write("quote2.csv", "Ref,Value,Case\r\n\r\n\r\nC1,\"10uF,B\r\nC2,22uF,B\r\n")
        << "第 4 行的引号没有结束。";
    QTest::addRow("titles without lines")
        << write("titles.csv", "Reference,Value,Footprint,Qty\n\n,,,\n") << "清单中没有元件。";
}

void TestPartsList::notAPartsList()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    PartsList list;
    QString said;
    QVERIFY(!readPartsList(path, &list, &said));
    QCOMPARE(said, message);
}

void TestPartsList::notAFile_data()
{
    QTest::addColumn<QString>("path");
    // Each would be read for ever or wait for ever: /dev/zero has no end and says its size is
    // 0, a pipe waits for a writer.
    const QString pipe = m_dir.filePath("pipe.csv");
    QVERIFY(QFile::exists(pipe) || mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QTest::addRow("a device without end") << "/dev/zero";
    QTest::addRow("a pipe without a writer") << pipe;
    QTest::addRow("a folder") << m_dir.path();
}

void TestPartsList::notAFile()
{
    QFETCH(QString, path);
    PartsList list;
    QString said;
    QVERIFY(!readPartsList(path, &list, &said));
    QCOMPARE(said, "所选路径不是普通文件，无法读取。");
    QVERIFY(list.lines.empty());
}

namespace {

// An archive member of `size` bytes made as it is packed: a head, a piece said again and again,
// and a tail, so that a member of hundreds of megabytes costs a test neither memory nor disk.
struct RepeatedMember
{
    QByteArray head;
    QByteArray piece;
    QByteArray tail;
    qint64 pieces = 0;
    qint64 at = 0;

    qint64 size() const { return head.size() + pieces * piece.size() + tail.size(); }
    qint64 read(char* into, qint64 most)
    {
        qint64 given = 0;
        while (given < most && at < size()) {
            const qint64 bodyEnd = head.size() + pieces * piece.size();
            const QByteArray& from = at < head.size() ? head : at < bodyEnd ? piece : tail;
            const qint64 offset = at < head.size() ? at
                                  : at < bodyEnd   ? (at - head.size()) % piece.size()
                                                   : at - bodyEnd;
            const qint64 n = std::min(most - given, qint64(from.size()) - offset);
            std::memcpy(into + given, from.constData() + offset, size_t(n));
            given += n;
            at += n;
        }
        return given;
    }
};

zip_int64_t repeatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* member = static_cast<RepeatedMember*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        member->at = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return member->read(static_cast<char*>(data), qint64(length));
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(member->size());
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    case ZIP_SOURCE_ERROR: {
        zip_error_t error;
        zip_error_init_with_code(&error, ZIP_ER_INTERNAL);
        return zip_error_to_data(&error, data, length);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    default:
        return -1;
    }
}

// A workbook of one sheet (its default path) with shared strings, each member packed as
// deflate at its quickest.
bool writeWorkbook(const QString& path, RepeatedMember* strings, RepeatedMember* sheet)
{
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool added = true;
    for (const auto& [name, member] : {std::pair{"xl/sharedStrings.xml", strings},
                                       std::pair{"xl/worksheets/sheet1.xml", sheet}}) {
        zip_source_t* source = zip_source_function(archive, repeatedSource, member);
        const zip_int64_t index = source ? zip_file_add(archive, name, source, 0) : -1;
        if (index < 0) {
            zip_source_free(source);
            added = false;
            break;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    if (!added) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

} // namespace

void TestPartsList::workbookUnpackingPastTheLimit_data()
{
    QTest::addColumn<bool>("hugeStrings");
    QTest::addRow("a sheet of 300 MB") << false;
    QTest::addRow("shared strings of 300 MB") << true;
}

void TestPartsList::workbookUnpackingPastTheLimit()
{
    QFETCH(bool, hugeStrings);
    // A few hundred kilobytes of archive that unpack past the limit: refused with the size,
    // unpacked no further.
    constexpr qint64 kUnpacked = 300 * 1024 * 1024;
    RepeatedMember strings{"<sst><si><t>位号</t></si><si><t>容量</t></si><si><t>10uF</t></si>",
                           "<si><t>C1</t></si>", "</sst>", 1};
    RepeatedMember sheet{"<worksheet><sheetData>"
                         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                         "<c r=\"B1\" t=\"s\"><v>1</v></c></row>",
                         "<row><c t=\"s\"><v>3</v></c><c t=\"s\"><v>2</v></c></row>",
                         "</sheetData></worksheet>", 1};
    RepeatedMember& huge = hugeStrings ? strings : sheet;
    huge.pieces = kUnpacked / huge.piece.size();
    const QString path = m_dir.filePath(hugeStrings ? "strings.xlsx" : "sheet.xlsx");
    QVERIFY(writeWorkbook(path, &strings, &sheet));
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);
    PartsList list;
    QString said;
    QVERIFY(!readPartsList(path, &list, &said));
    QCOMPARE(said, "Excel 文件解压后超过 256 MB，无法读取。");

    // The same workbook within the limit is a list.
    huge.pieces = 1000;
    QVERIFY(writeWorkbook(path, &strings, &sheet));
    QVERIFY2(readPartsList(path, &list, &said), qPrintable(said));
    QCOMPARE(list.lines.size(), hugeStrings ? 1u : 1000u);
    QCOMPARE(list.lines.front().reference, "C1");
    QCOMPARE(list.lines.front().microfarads, 10.0);
}

void TestPartsList::longListReadARowAtATime()
{
    // Read as a table of rows, a list of many lines costs its cells many times over; read a
    // row at a time, each row is let go once its line is read, and the file is read through
    // twice where the value column must be chosen among several.
    QByteArray csv = "位号,规格,描述,封装,数量\n";
    constexpr int kLines = 20000;
    for (int i = 1; i <= kLines; ++i)
        csv += QStringLiteral("C%1,CAK45-B-16V,10uF 16V,B,1\n").arg(i).toUtf8();
    int rowsSeen = 0;
    int passes = 0;
    const RowSource rows = [&](const RowVisitor& visit, QString* message) {
        ++passes;
        return visitCsvBytes(
            csv,
            [&](int row, const CellRow& cells) {
                ++rowsSeen;
                return visit(row, cells);
            },
            message);
    };
    PartsList list;
    QString message;
    QVERIFY2(readPartsListFrom(rows, &list, &message), qPrintable(message));
    QCOMPARE(passes, 2);
    QCOMPARE(rowsSeen, 2 * (kLines + 1));
    QCOMPARE(list.lines.size(), size_t(kLines));
    // 描述 holds the capacitances, so it is the value and 规格 is not read as one.
    QCOMPARE(list.lines.back().valueText, "10uF 16V");
    QCOMPARE(list.lines.back().fileRow, kLines + 1);
    QCOMPARE(list.lines.back().reference, QStringLiteral("C%1").arg(kLines));
}

void TestPartsList::conditionColumns()
{
    // The header's unit is the unit of a bare number: 0.2 A is 200 mA, 1 MHz is 1000 kHz.
    const CellRows rows = {
        {"位号", "容量", "工作电压", "纹波电流(A)", "纹波频率（MHz）", "环境温度"},
        {"C1", "10uF", "5V", "0.2", "1", "85℃"},
        {"C2", "10uF", "", "150mA", "100kHz", ""},
        {"C3", "10uF", "hot", "", "", ""},
    };
    PartsList list;
    QString message;
    QVERIFY(readPartsListRows(rows, &list, &message));
    QCOMPARE(list.lines.size(), 3u);
    QCOMPARE(list.lines[0].workingVolts, 5.0);
    QCOMPARE(list.lines[0].rippleMilliamps, 200.0);
    QCOMPARE(list.lines[0].rippleKilohertz, 1000.0);
    QCOMPARE(list.lines[0].ambientCelsius, 85.0);
    QCOMPARE(list.lines[1].workingVolts, std::nullopt);
    QCOMPARE(list.lines[1].rippleMilliamps, 150.0);
    QCOMPARE(list.lines[1].rippleKilohertz, 100.0);
    QCOMPARE(list.lines[1].ambientCelsius, std::nullopt);
    QCOMPARE(list.lines[2].reason, "无法识别工作电压");
}

void TestPartsList::notPlaced_data()
{
    QTest::addColumn<QString>("path");
    // Each position as "reference" or, when it is not to be placed, "reference: by what".
    QTest::addColumn<QStringList>("positions");

    QTest::addRow("KiCad 7 grouped, DNP column")
        << write("kicad7.csv",
                 "\"Reference\",\"Value\",\"Datasheet\",\"Footprint\",\"Qty\",\"DNP\"\n"
                 "\"C1,C2\",\"10uF\",\"~\",\"Capacitor_Tantalum_SMD:CP_EIA-3528-21_Kemet-B\",\"2\","
                 "\"\"\n"
                 "\"C3\",\"22uF\",\"~\",\"Capacitor_Tantalum_SMD:CP_EIA-7343-31_Kemet-D\",\"1\","
                 "\"DNP\"\n")
        << QStringList{"C1,C2", "C3: DNP：DNP"};
    QTest::addRow("KiCad 8, DNP and Exclude from BOM")
        << write("kicad8.csv",
                 "\"Refs\",\"Value\",\"Footprint\",\"Qty\",\"${DNP}\",\"${EXCLUDE_FROM_BOM}\"\n"
                 "\"C1\",\"10uF\",\"CP_EIA-3528-21_Kemet-B\",\"1\",\"\",\"\"\n"
                 "\"C2\",\"10uF\",\"CP_EIA-3528-21_Kemet-B\",\"1\",\"DNP\",\"\"\n"
                 "\"C4\",\"4.7uF\",\"CP_EIA-3216-18_Kemet-A\",\"1\",\"\",\"Excluded from BOM\"\n")
        << QStringList{"C1", "C2: DNP：DNP", "C4: EXCLUDE_FROM_BOM：Excluded from BOM"};
    QTest::addRow("Altium, Populate column")
        << write("altium-populate.csv", "Comment,Designator,Footprint,Quantity,Populate\r\n"
                                        "10uF,C1,CASE-B_3528,1,Yes\r\n"
                                        "22uF,C2,CASE-D_7343,1,No\r\n")
        << QStringList{"C1", "C2: Populate：No"};
    QTest::addRow("marks in the value")
        << write("value-marks.csv", "Ref,Value,Package\n"
                                    "C1,10uF DNP,B\n"
                                    "C2,DNP,B\n"
                                    "C3,NC,B\n"
                                    "C4,10uF,B\n"
                                    "C5,10uF/不贴,B\n")
        << QStringList{"C1: Value：10uF DNP", "C2: Value：DNP", "C3: Value：NC", "C4",
                       "C5: Value：10uF/不贴"};
    QTest::addRow("remarks and a quantity of 0")
        << write("remarks.csv", "位号,容量,封装,数量,备注\n"
                                "C1,10uF,B,1,\n"
                                "C2,10uF,B,1,不贴\n"
                                "C3,10uF,B,1,NC\n"
                                "C4,10uF,B,0,\n"
                                "C5,10uF,B,1,先贴 C1\n")
        << QStringList{"C1", "C2: 备注：不贴", "C3: 备注：NC", "C4: 数量为 0", "C5"};
    // Altium's "Comment" is its value; where a list has a "Value" as well, it is a remark.
    QTest::addRow("Comment beside a Value")
        << write("comment.csv", "Designator,Value,Comment,Footprint\n"
                                "C1,10uF,DNP,3528\n"
                                "C2,10uF,NC 见更改单,3528\n"
                                "C3,10uF,tantalum,3528\n")
        << QStringList{"C1: Comment：DNP", "C2: Comment：NC 见更改单", "C3"};
}

void TestPartsList::notPlaced()
{
    QFETCH(QString, path);
    QFETCH(QStringList, positions);
    PartsList list;
    QString message;
    QVERIFY2(readPartsList(path, &list, &message), qPrintable(message));
    QStringList read;
    for (const PartsListLine& line : list.lines) {
        read << (line.notFitted ? line.reference + ": " + line.notFittedBy : line.reference);
        // A part not placed is never an unreadable one; the others read as they did.
        QVERIFY2(line.isReadable(), qPrintable(line.reference + ' ' + line.reason));
    }
    QCOMPARE(read, positions);
}

void TestPartsList::titles_data()
{
    QTest::addColumn<QString>("path");
    // Each line as "reference quantity µF V footprint", "reference not placed" or
    // "reference: reason".
    QTest::addColumn<QStringList>("positions");

    // A buyer's sheet from Chinese Excel: the value as 规格, remarks that say 不贴 and NC.
    QTest::addRow("buyer's GBK sheet")
        << write("buyer.csv", toGbk("序号,名称,规格,封装,位号,数量,备注\r\n"
                                    "1,贴片钽电容,10uF/16V,B壳,C1 C2,2,\r\n"
                                    "2,贴片钽电容,22uF/10V,C壳,C3,1,不贴\r\n"
                                    "3,贴片钽电容,4.7uF/25V,A,C4,1,NC\r\n"))
        << QStringList{"C1 C2 2 10 16 B", "C3 not placed", "C4 not placed"};
    QTest::addRow("Eagle export")
        << write("eagle.csv",
                 "\"Part\";\"Value\";\"Device\";\"Package\";\"Description\";\n"
                 "\"C1\";\"10uF\";\"CPOL-EUB/3528-21R\";\"B/3528-21R\";\"POLARIZED CAPACITOR\";\n"
                 "\"C2\";\"22uF\";\"CPOL-EUC/6032-28R\";\"C/6032-28R\";\"POLARIZED CAPACITOR\";\n"
                 "\"R1\";\"10k\";\"R-EU_R0603\";\"R0603\";\"RESISTOR\";\n")
        << QStringList{"C1 1 10 0 3528", "C2 1 22 0 6032"};
    QTest::addRow("Qnty and Parts") << write("qnty.csv", "Parts,Value,Qnty,Case\n"
                                                         "\"C1, C2\",10uF,2,B\n")
                                    << QStringList{"C1, C2 2 10 0 B"};
    QTest::addRow("规格型号 holds the order code, 参数 the value")
        << write("two-values.csv", toGbk("位号,规格型号,参数,数量\n"
                                         "C1,CA45-B-16V-10uF-K,10uF 16V B,1\n"
                                         "C2,CA45-B-10V-22uF-K,22uF 10V B,1\n"))
        << QStringList{"C1 1 10 16 B", "C2 1 22 10 B"};
    QTest::addRow("Value holds the order code, Comment the capacitance")
        << write("value-code.csv", "Designator,Comment,Value,Footprint\n"
                                   "C1,10uF 16V,TAJB106K016RNJ,3528\n")
        << QStringList{"C1 1 10 16 3528"};
    QTest::addRow("型号规格") << write("xhgg.csv", "位号,型号规格,外壳\nC7,47uF/6V3,7343\n")
                              << QStringList{"C7 1 47 6.3 7343"};
    QTest::addRow("描述") << write("miaoshu.csv", "位号,描述,封装\nC7,100uF 10V,7343-31\n")
                          << QStringList{"C7 1 100 10 7343"};
}

void TestPartsList::titles()
{
    QFETCH(QString, path);
    QFETCH(QStringList, positions);
    PartsList list;
    QString message;
    QVERIFY2(readPartsList(path, &list, &message), qPrintable(message));
    QStringList read;
    for (const PartsListLine& line : list.lines) {
        if (line.notFitted)
            read << line.reference + " not placed";
        else if (!line.isReadable())
            read << line.reference + ": " + line.reason;
        else
            read << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(line.reference)
                        .arg(line.quantity)
                        .arg(line.microfarads.value_or(0))
                        .arg(line.ratedVolts.value_or(0))
                        .arg(line.footprint.caseCode + line.footprint.eiaCode);
    }
    QCOMPARE(read, positions);
}

// Without a voltage column the description's rating is the line's; a value that is no
// capacitance takes the description's, and says so.
void TestPartsList::describedLines()
{
    const CellRows rows = {
        {"Designator", "Comment", "Description", "Footprint", "Quantity"},
        {"C1", "10uF", "CAP TANT 10UF 16V 10% TAJB106K016RNJ", "CAPMP3528X210N", "1"},
        {"C2", "TAJB106K016RNJ", "CAP TANT 10UF 16V", "CAPMP3528X210N", "1"},
        {"C3", "10uF 25V", "CAP TANT 10UF 16V", "CAPMP3528X210N", "1"},
        {"C4", "10uF", "CAP TANT 10UF 16V 3528", "", "1"},
    };
    PartsList list;
    QString message;
    QVERIFY(readPartsListRows(rows, &list, &message));
    QCOMPARE(list.lines.size(), 4u);
    for (const PartsListLine& line : list.lines) {
        QVERIFY2(line.isReadable(), qPrintable(line.reference + ' ' + line.reason));
        QCOMPARE(line.microfarads, 10.0);
        QCOMPARE(line.footprint.eiaCode, "3528");
    }
    QCOMPARE(list.lines[0].ratedVolts, 16.0);
    QCOMPARE(list.lines[0].assumed, QStringList());
    QCOMPARE(list.lines[1].ratedVolts, 16.0);
    QCOMPARE(list.lines[1].assumed, QStringList{"容量取自Description"});
    // The value's own rating before the description's.
    QCOMPARE(list.lines[2].ratedVolts, 25.0);
}

void TestPartsList::kinds_data()
{
    QTest::addColumn<QString>("path");
    // Each position as "reference µF footprint", "reference not placed" or "reference: notes".
    QTest::addColumn<QStringList>("positions");
    QTest::addColumn<int>("otherParts");

    // Altium's workbook: lines about the board above the titles, IPC footprint names, a
    // ceramic 10 µF on a chip footprint that could hold a tantalum A case, Populate = No.
    const QString altium = m_dir.filePath("altium.xlsx");
    lxw_workbook* workbook = workbook_new(qPrintable(altium));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Bill of Materials");
    const std::vector<std::vector<const char*>> cells = {
        {"Bill of Materials For Project [Power.PrjPcb] (No PCB Document Selected)"},
        {"Source Data From:", "Power.PrjPcb"},
        {"Date:", "2024/3/5", "Time:", "10:21:07"},
        {},
        {"Comment", "Description", "Designator", "Footprint", "LibRef", "Quantity", "Populate"},
        {"10uF", "CAP TANT 10UF 16V 10% 3528", "C1, C2", "CAPMP3528X210N", "CAP_TANT", "2", ""},
        {"10uF", "CAP CER 10UF 25V X5R 1206", "C3", "CAPC3216X180N", "CAP", "1", ""},
        {"100nF", "CAP CER 0.1UF 50V X7R 0603", "C4, C5", "CAPC1608X90N", "CAP", "2", ""},
        {"22uF", "CAP TANT 22UF 10V 20% 1210", "C6", "1210", "CAP_TANT", "1", ""},
        {"47uF", "CAP TANT 47UF 10V", "C7", "CAPMP7343X310N", "CAP_TANT", "1", "No"},
        {"4.7uF", "CAP ALUM 4.7UF 50V", "C8", "CAPAE530X550N", "CAP_POL", "1", ""},
        {"10k", "RES 10K 1% 0603", "R1", "RESC1608X55N", "RES", "1", ""},
    };
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            if (*cells[r][c])
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cells[r][c], nullptr);
        }
    }
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
    QTest::addRow("Altium workbook")
        << altium << QStringList{"C1, C2 10 3528", "C6 22 3528", "C7 not placed"} << 4;
    // A buyer's sheet: what each line is in 名称, imperial sizes in 封装.
    QTest::addRow("buyer's sheet with imperial sizes")
        << write("buyer-sizes.csv", toGbk("序号,名称,规格,封装,位号,数量,备注\r\n"
                                          "1,贴片钽电容,10uF/16V,1206,C1,1,\r\n"
                                          "2,贴片电容,10uF/25V,1206,C2,1,\r\n"
                                          "3,钽电容,22uF 10V,2917,C3,1,\r\n"
                                          "4,铝电解电容,100uF/25V,6.3x5.4,C4,1,\r\n"
                                          "5,钽电容,47uF 16V,2312,C5,1,不贴\r\n"
                                          "6,钽电容,47uF 16V,TANT_SPECIAL,C6,1,\r\n"
                                          "7,钽电容,47uF 16V D壳,TANT_SPECIAL,C7,1,\r\n"))
        << QStringList{"C1 10 3216", "C3 22 7343", "C5 not placed",
                       "C6 47 : 封装“TANT_SPECIAL”未能识别，未按封装筛选",
                       "C7 47 D: 封装“TANT_SPECIAL”未能识别，按“D壳”选型"}
        << 2;
    // The symbol says it where nothing else does.
    QTest::addRow("KiCad symbol column")
        << write("kicad-symbol.csv", "Reference,Value,Footprint,Symbol\n"
                                     "C1,10uF,Capacitor_SMD:C_1206_3216Metric,Device:C_Polarized_"
                                     "Tantalum\n"
                                     "C2,10uF,Capacitor_SMD:C_1206_3216Metric,Device:C\n"
                                     "C3,100uF,CP_Elec_6.3x5.8,Device:CP_Elec\n")
        << QStringList{"C1 10 3216"} << 2;
}

void TestPartsList::kinds()
{
    QFETCH(QString, path);
    QFETCH(QStringList, positions);
    QFETCH(int, otherParts);
    PartsList list;
    QString message;
    QVERIFY2(readPartsList(path, &list, &message), qPrintable(message));
    QStringList read;
    for (const PartsListLine& line : list.lines) {
        QVERIFY2(line.isReadable(), qPrintable(line.reference + ' ' + line.reason));
        if (line.notFitted) {
            read << line.reference + " not placed";
            continue;
        }
        QString text = QStringLiteral("%1 %2 %3")
                           .arg(line.reference)
                           .arg(line.microfarads.value_or(0))
                           .arg(line.footprint.caseCode + line.footprint.eiaCode);
        if (!line.notes().isEmpty())
            text += ": " + line.notes();
        read << text;
    }
    QCOMPARE(read, positions);
    QCOMPARE(list.otherParts, otherParts);
}

QTEST_GUILESS_MAIN(TestPartsList)
#include "tst_partslist.moc"

void TestPartsList::orderingCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("model"); // the model known to begin it; empty: any
    // "model case volts µF tolerance", empty when the text is no ordering code.
    QTest::addColumn<QString>("read");

    QTest::addRow("µF") << "CA45-B-16V-10μF-K"
                        << ""
                        << "CA45 B 16 10 K";
    QTest::addRow("micro sign, lower case") << "ca45-b-16v-10µf-k"
                                            << ""
                                            << "ca45 B 16 10 K";
    QTest::addRow("three-digit pF code") << "CAK45-C-25V-226-M"
                                         << ""
                                         << "CAK45 C 25 22 M";
    QTest::addRow("no tolerance") << "CAK45-C-6.3V-476"
                                  << ""
                                  << "CAK45 C 6.3 47 ";
    QTest::addRow("hyphen in the model") << "CAK45-1-C-16V-47uF-J"
                                         << ""
                                         << "CAK45-1 C 16 47 J";
    QTest::addRow("model known") << "CAK45-1-C-16V-47uF-J"
                                 << "CAK45-1"
                                 << "CAK45-1 C 16 47 J";
    // The shorter model leaves "1-C-16V-47uF-J", which is no code.
    QTest::addRow("shorter model known") << "CAK45-1-C-16V-47uF-J"
                                         << "CAK45"
                                         << "";
    QTest::addRow("model not at the start") << "CAK45-C-16V-476-K"
                                            << "CA45"
                                            << "";
    QTest::addRow("plain value") << "10uF/16V"
                                 << ""
                                 << "";
    QTest::addRow("another maker's part number") << "TAJB106K016RNJ"
                                                 << ""
                                                 << "";
    QTest::addRow("no model") << "-B-16V-10uF-K"
                              << ""
                              << "";
    QTest::addRow("tolerance not a letter") << "CA45-B-16V-10uF-10%"
                                            << ""
                                            << "";
    QTest::addRow("voltage without V") << "CA45-B-16-10uF-K"
                                       << ""
                                       << "";
}

void TestPartsList::orderingCodes()
{
    QFETCH(QString, text);
    QFETCH(QString, model);
    QFETCH(QString, read);
    const std::optional<OrderingCode> code =
        model.isEmpty() ? readOrderingCode(text) : readOrderingCode(text, model);
    const QString got = code ? QStringLiteral("%1 %2 %3 %4 %5")
                                   .arg(code->model, code->caseCode)
                                   .arg(code->ratedVolts)
                                   .arg(code->microfarads)
                                   .arg(code->tolerance)
                             : QString();
    QCOMPARE(got, read);
}

// A list that names its parts: a model column (by any of its titles) or an ordering code in
// the value column, and the grade; the code's value, voltage and case are the line's where
// its columns give none.
void TestPartsList::namedParts_data()
{
    QTest::addColumn<QString>("csv");
    // Each line as "reference µF V case | part number | grade | warning".
    QTest::addColumn<QStringList>("positions");

    QTest::addRow("型号 and 等级")
        << "位号,容量,额定电压,封装,型号,等级\nC1,47uF,16V,C,CAK45-1,军品级\nC2,47uF,16V,B,,\n"
        << QStringList{"C1 47 16 C | CAK45-1 | 军品级 | ", "C2 47 16 B |  |  | "};
    QTest::addRow("MPN and Grade") << "Reference,Value,Footprint,MPN,Grade\n"
                                      "C1,10uF/16V,3528,TAJB106K016RNJ,工业级\n"
                                   << QStringList{"C1 10 16 3528 | TAJB106K016RNJ | 工业级 | "};
    QTest::addRow("Manufacturer Part Number and 质量等级")
        << "Designator,Comment,Manufacturer Part Number,质量等级\nC1,10uF 16V B,CA45,七专级\n"
        << QStringList{"C1 10 16 B | CA45 | 七专级 | "};
    QTest::addRow("Part Number") << "Ref,Value,Case,Part Number\nC1,22uF,C,CA45-C-25V-226-K\n"
                                 << QStringList{"C1 22 25 C | CA45-C-25V-226-K |  | "};
    QTest::addRow("料号") << "位号,规格,料号\nC1,10uF 16V B,CA45\n"
                          << QStringList{"C1 10 16 B | CA45 |  | "};
    QTest::addRow("型号 holding a value names no part")
        << "位号,容量,封装,型号\nC1,10uF,B,10uF/16V\n"
        << QStringList{"C1 10 0 B |  |  | "};
    QTest::addRow("ordering codes as the value")
        << "位号,规格型号,数量\nC1,CA45-B-16V-10μF-K,1\nC2,CAK45-C-25V-226-M,1\n"
           "C3,CAK45-1-C-6.3V-476,1\n"
        << QStringList{"C1 10 16 B | CA45-B-16V-10μF-K |  | ",
                       "C2 22 25 C | CAK45-C-25V-226-M |  | ",
                       "C3 47 6.3 C | CAK45-1-C-6.3V-476 |  | "};
    QTest::addRow("ordering code beside the value")
        << "位号,规格型号,参数,数量\nC1,CA45-B-16V-10uF-K,10uF 16V B,1\n"
        << QStringList{"C1 10 16 B | CA45-B-16V-10uF-K |  | "};
    // The columns of the line say how it is placed; the part named says what it is.
    QTest::addRow("a model column's code before a value that differs")
        << "位号,容量,封装,型号\nC1,22uF,3528,CA45-B-16V-10uF-K\n"
        << QStringList{"C1 10 16 3528 | CA45-B-16V-10uF-K |  | "
                       "容量“22uF”与型号“CA45-B-16V-10uF-K”的容量不符，按型号"};
}

void TestPartsList::namedParts()
{
    QFETCH(QString, csv);
    QFETCH(QStringList, positions);
    PartsList list;
    QString message;
    QVERIFY2(readPartsListRows(readCsvCells(csv.toUtf8()), &list, &message), qPrintable(message));
    QStringList read;
    for (const PartsListLine& line : list.lines) {
        QVERIFY2(line.isReadable(), qPrintable(line.reference + ": " + line.reason));
        read << QStringLiteral("%1 %2 %3 %4 | %5 | %6 | %7")
                    .arg(line.reference)
                    .arg(line.microfarads.value_or(0))
                    .arg(line.ratedVolts.value_or(0))
                    .arg(line.footprint.caseCode + line.footprint.eiaCode, line.partNumber,
                         line.gradeText, line.warning);
    }
    QCOMPARE(read, positions);
}
