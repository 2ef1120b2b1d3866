#include "ReportListView.h"
#include "WindowShape.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QTest>

class TestReportList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void modelKeepsItsContract();
    void rowsAddedWhileRedrawIsOffAppearAtOnce();
    void hiddenColumnStaysHiddenAfterReset();
    void findRow_data();
    void findRow();
    void currentAndSelectedRows();
    void regionFromMaskRuns();

private:
    std::unique_ptr<ReportListView> m_list;
};

void TestReportList::init()
{
    m_list = std::make_unique<ReportListView>();
    m_list->setColumns({{"型号", 60}, {"容量", 50, Qt::AlignCenter}, {"ID", 0}});
}

void TestReportList::modelKeepsItsContract()
{
    QAbstractItemModelTester tester(m_list->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int row = m_list->appendRow();
    m_list->setCellText(row, 0, "CAK45");
    m_list->setRedraw(false);
    for (int i = 0; i < 50; ++i)
        m_list->setCellText(m_list->appendRow(), 1, QString::number(i));
    m_list->setRedraw(true);
    m_list->appendRows({{"CA45", "4.7", "3"}, {"GCA", "10"}});
    m_list->deleteAllRows();
    QCOMPARE(m_list->rowCount(), 0);
}

void TestReportList::rowsAddedWhileRedrawIsOffAppearAtOnce()
{
    ReportListModel* model = m_list->listModel();
    m_list->setRedraw(false);
    m_list->deleteAllRows();
    std::vector<QStringList> rows(100000, QStringList{"CAK45", "4.7", "1"});
    m_list->appendRows(std::move(rows));
    QCOMPARE(m_list->rowCount(), 100000); // the list's own count
    QCOMPARE(model->rowCount(), 0);       // views are not told yet
    m_list->setRedraw(true);
    QCOMPARE(model->rowCount(), 100000);
    QCOMPARE(model->data(model->index(99999, 1), Qt::DisplayRole).toString(), "4.7");
    QCOMPARE(m_list->cellText(5, 2), "1");
    QCOMPARE(m_list->cellText(100000, 0), QString()); // past the end
}

void TestReportList::hiddenColumnStaysHiddenAfterReset()
{
    QVERIFY(m_list->isColumnHidden(2));
    QCOMPARE(m_list->columnWidth(0), 60);
    m_list->setRedraw(false);
    m_list->appendRow();
    m_list->setRedraw(true);
    QVERIFY(m_list->isColumnHidden(2));
    QCOMPARE(m_list->columnWidth(1), 50);
    QCOMPARE(m_list->columnCount(), 3);
    QCOMPARE(m_list->columnTitle(1), QStringLiteral("容量"));
}

void TestReportList::findRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("found");
    QTest::addRow("first match") << 0 << "CAK" << 1;
    QTest::addRow("from a later row") << 2 << "CAK" << 3;
    QTest::addRow("from the match itself") << 3 << "CAK" << 3;
    QTest::addRow("whole cell") << 0 << "CA45" << 0;
    QTest::addRow("no match") << 0 << "GCA" << -1;
    QTest::addRow("past the end") << 9 << "C" << -1;
    QTest::addRow("empty prefix") << 0 << "" << 0;
    QTest::addRow("case counts") << 0 << "cak" << -1;
}

void TestReportList::findRow()
{
    QFETCH(int, from);
    QFETCH(QString, prefix);
    QFETCH(int, found);
    m_list->appendRows({{"CA45"}, {"CAK45"}, {"CA-1"}, {"CAK70"}});
    QCOMPARE(m_list->findRow(from, 0, prefix), found);
}

void TestReportList::currentAndSelectedRows()
{
    m_list->appendRows({{"a"}, {"b"}, {"c"}});
    QCOMPARE(m_list->currentRow(), -1);
    m_list->setCurrentRow(2);
    QCOMPARE(m_list->currentRow(), 2);
    QVERIFY(m_list->isRowSelected(2));
    QVERIFY(!m_list->isRowSelected(0));
    m_list->deleteAllRows();
    QCOMPARE(m_list->currentRow(), -1);
}

void TestReportList::regionFromMaskRuns()
{
    // White with three magenta pixels at each corner, as the main window's mask.
    QImage mask(40, 20, QImage::Format_RGB32);
    mask.fill(Qt::white);
    const QRgb key = qRgb(255, 0, 255);
    for (auto [x, y] : {std::pair{0, 0},
                        {1, 0},
                        {0, 1},
                        {39, 0},
                        {38, 0},
                        {39, 1},
                        {0, 19},
                        {1, 19},
                        {0, 18},
                        {39, 19},
                        {38, 19},
                        {39, 18}})
        mask.setPixel(x, y, key);
    mask.setPixel(20, 10, key); // a hole inside splits the row into two runs

    const QRegion region = regionFromMask(mask, 0xFF00FF);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {39, 19}, {38, 19}, {39, 18}, {20, 10}})
        QVERIFY2(!region.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {1, 1}, {19, 10}, {21, 10}, {37, 19}, {39, 2}})
        QVERIFY2(region.contains(QPoint(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    QCOMPARE(region.boundingRect(), QRect(0, 0, 40, 20));
}

QTEST_MAIN(TestReportList)
#include "tst_reportlist.moc"
