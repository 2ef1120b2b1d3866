#include "PartsListFixture.h"

#include "CatalogueFixture.h"
#include "CatalogueSchema.h"

bool createPartsCatalogue(const QString& path)
{
    return createCatalogue(path, {{1, "片式", "CAK45", 10, 16, "B", 1.0, "军品级", 5.0},
                                  {2, "片式", "CAK45", 10, 16, "B", 1.0, "民品级", 1.0},
                                  {3, "片式", "CAK45", 10, 25, "C", 0.8, "工业级", 0},
                                  {4, "片式", "CAK45", 10, 35, "E", 0.5, "七专级", 3.0},
                                  {5, "片式", "CAK45", 22, 6.3, "B", 1.0, "军品级", 2.0},
                                  {6, "片式", "CAK45", 10, 50, "H", 0.5, "民品级", 0.5},
                                  {11, "片式", "CAK45", 47, 6.3, "B", 0.5, "工业级", 2.0},
                                  {12, "片式", "CAK45", 47, 16, "C", 0.5, "工业级", 3.0},
                                  {13, "片式", "CAK45-1", 47, 16, "C", 0.5, "军品级", 4.0},
                                  {14, "片式", "CAK45-1", 47, 16, "C", 0.5, "工业级", 1.5},
                                  {15, "片式", "CAK45", 47, 16, "B", 0.5, "工业级", 1.0}}) &&
           runSql(path, QString::fromUtf8(kCheckDataTables)) &&
           runSql(path, "INSERT INTO ratings VALUES ('CAK45', 'B', 125, 0.01, 85, 0.9, 0.4),"
                        "('CAK45', 'C', 125, 0.01, 110, 0.9, 0.4),"
                        "('CAK45', 'E', 125, 0.01, 150, 0.9, 0.4),"
                        "('CAK45', 'H', 125, 0.01, 150, 0.9, 0.4),"
                        "('CAK45-1', 'C', 125, 0.01, 110, 0.9, 0.4);"
                        "INSERT INTO esrFrequency VALUES (10, 1.2), (100, 1.0);"
                        "INSERT INTO classStyles VALUES ('片式', 'CWR');"
                        "INSERT INTO sizes VALUES "
                        "('CAK45', 'B', 'L', 3.4, 0.2), ('CAK45', 'B', 'W1', 2.6, 0.2),"
                        "('CAK45', 'B', 'H', 1.8, 0.2), ('CAK45', 'B', 'T', 0.8, 0.3),"
                        "('CAK45', 'C', 'L', 5.8, 0.3), ('CAK45', 'C', 'W1', 3.2, 0.3),"
                        "('CAK45', 'C', 'H', 2.5, 0.3),"
                        "('CAK45', 'E', 'L', 7.3, 0.3), ('CAK45', 'E', 'W1', 4.3, 0.3),"
                        "('CAK45', 'E', 'H', 2.8, 0.3),"
                        "('CAK45', 'H', 'L', 7.3, 0.3), ('CAK45', 'H', 'W1', 4.3, 0.3),"
                        "('CAK45', 'H', 'H', 4.1, 0.3),"
                        "('CAK45-1', 'C', 'L', 5.8, 0.3), ('CAK45-1', 'C', 'W1', 3.2, 0.3),"
                        "('CAK45-1', 'C', 'H', 2.5, 0.3);"
                        "ANALYZE;");
}

bool createPartsCatalogueWithMore(const QString& path, int count, const char* price)
{
    return createPartsCatalogue(path) &&
           runSql(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < %1) INSERT INTO products "
                                       "SELECT i, '片式', 'CAK45', 10, 16, 'B', 1.0, '民品级', %2 "
                                       "FROM n")
                            .arg(99 + count)
                            .arg(QString::fromUtf8(price)));
}

const char kPartsListCsv[] = "\"Reference\",\"Value\",\"Footprint\",\"Qty\",\"Working voltage\"\n"
                             "\"C1,C2\",\"10uF\",\"\",\"2\",\"\"\n"
                             "\"C10\",\"22uF\",\"B\",\"1\",\"12V\"\n"
                             "\"C11\",\"4.7uF\",\"\",\"1\",\"\"\n"
                             "\"R1\",\"10k\",\"R_0603_1608Metric\",\"1\",\"\"\n"
                             "\"C12\",\"10uF\",\"CP_EIA-6032-28_Kemet-C\",\"1\",\"\"\n"
                             "\"C13\",\"10uF\",\"7343-31\",\"3\",\"\"\n"
                             "\"C14\",\"uF\",\"B\",\"1\",\"\"\n";

const char kMarkedListCsv[] = "\"Reference\",\"Value\",\"Footprint\",\"Qty\",\"DNP\"\n"
                              "\"C1,C2\",\"10uF\",\"\",\"2\",\"\"\n"
                              "\"C3\",\"10uF\",\"B\",\"1\",\"DNP\"\n"
                              "\"C4\",\"22uF\",\"B\",\"0\",\"\"\n"
                              "\"C10,C11,C12\",\"10uF\",\"B\",\"2\",\"\"\n";

const char kListedListCsv[] = "位号,容量,额定电压,封装,型号,等级\n"
                              "C1,47uF,16V,C,CAK45-1,军品级\n"
                              "C2,47uF,16V,C,CAK45-1,\n"
                              "C3,47uF,6.3V,B,CAK45,工业级\n"
                              "C4,47uF,16V,C,TAJC476K016RNJ,\n"
                              "C5,47uF,16V,B,cak45,\n";

const char kOrderingCodesCsv[] = "位号,规格型号,数量\n"
                                 "C1,CAK45-1-C-16V-47μF-K,1\n"
                                 "C2,CAK45-B-6.3V-476-M,1\n"
                                 "\"C3,C4\",CAK45-C-16V-476-K,2\n"
                                 "C5,XYZ45-B-16V-47uF-K,1\n";
