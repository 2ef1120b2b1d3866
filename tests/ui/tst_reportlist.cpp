#include "ReportListView.h"
#include "WindowShape.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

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
    void typedCellsShowAsText();
    void tableAppendedToRows();
    void findRowInTypedCells_data();
    void findRowInTypedCells();
    void rowColorsAreRoles();
    void rowsAsHighAsATreeMakesThem();
    void keysMoveFromRowToRow_data();
    void keysMoveFromRowToRow();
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

namespace {

// Rows of a result list: a model, a capacitance, a voltage, a product number.
CellTable typedRows()
{
    CellTable table(4);
    const std::tuple<const char*, double, double, qint64> rows[] = {
        {"CAK45", 4.7, 16, 1},
        {"CAK45", 10, 6.3, 2},
        {"CA45", 0.47, 1e13, 3},
        {"GCA", 100, 0.0001, 2147483647}};
    for (const auto& [model, capacity, voltage, id] : rows) {
        table.appendText(model);
        table.appendReal(capacity);
        table.appendReal(voltage);
        table.appendInteger(id);
    }
    return table;
}

} // namespace

void TestReportList::typedCellsShowAsText()
{
    m_list->setColumns({{"型号", 60}, {"容量", 50}, {"耐压", 50}, {"ID", 0}});
    QAbstractItemModelTester tester(m_list->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_list->setRedraw(false);
    m_list->appendTable(typedRows());
    m_list->setRedraw(true);
    ReportListModel* model = m_list->listModel();
    QCOMPARE(m_list->rowCount(), 4);
    const QStringList expected[] = {{"CAK45", "4.7", "16", "1"},
                                    {"CAK45", "10", "6.3", "2"},
                                    {"CA45", "0.47", "1e+13", "3"},
                                    {"GCA", "100", "0.0001", "2147483647"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(m_list->cellText(r, c), expected[r][c]);
            QCOMPARE(model->data(model->index(r, c), Qt::DisplayRole).toString(), expected[r][c]);
        }
    }
    // A text written over a number stays as written.
    m_list->setCellText(1, 1, "10.0");
    QCOMPARE(m_list->cellText(1, 1), "10.0");
    QCOMPARE(model->table().textCount(), 4); // CAK45 once, CA45, GCA, "10.0"
    m_list->deleteAllRows();
    QCOMPARE(m_list->rowCount(), 0);
}

void TestReportList::tableAppendedToRows()
{
    m_list->setColumns({{"型号", 60}, {"容量", 50}, {"耐压", 50}, {"ID", 0}});
    QAbstractItemModelTester tester(m_list->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_list->appendRows({{"first"}});
    m_list->appendTable(typedRows());
    QCOMPARE(m_list->rowCount(), 5);
    QCOMPARE(m_list->cellText(0, 0), "first");
    QCOMPARE(m_list->cellText(0, 1), QString());
    QCOMPARE(m_list->cellText(3, 2), "1e+13");
    QCOMPARE(m_list->cellText(4, 0), "GCA");
    // A table of other columns is cut or filled to the list's.
    CellTable wide(6);
    for (int c = 0; c < 6; ++c)
        wide.appendInteger(c);
    m_list->appendTable(std::move(wide));
    CellTable narrow(1);
    narrow.appendText("narrow");
    m_list->appendTable(std::move(narrow));
    QCOMPARE(m_list->rowCount(), 7);
    QCOMPARE(m_list->cellText(5, 3), "3");
    QCOMPARE(m_list->cellText(6, 0), "narrow");
    QCOMPARE(m_list->cellText(6, 3), QString());
}

void TestReportList::findRowInTypedCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("found");
    QTest::addRow("shared text") << 0 << "CA" << 0;
    QTest::addRow("text further down") << 0 << "GC" << 3;
    QTest::addRow("a real as shown") << 1 << "0.4" << 2;
    QTest::addRow("a real's whole digits") << 1 << "10" << 1;
    QTest::addRow("a real in exponent form") << 2 << "1e+" << 2;
    QTest::addRow("an integer") << 3 << "2147" << 3;
    QTest::addRow("no number starts so") << 1 << "4.70" << -1;
    QTest::addRow("a column past the last") << 4 << "" << -1;
}

void TestReportList::findRowInTypedCells()
{
    QFETCH(int, column);
    QFETCH(QString, prefix);
    QFETCH(int, found);
    m_list->setColumns({{"型号", 60}, {"容量", 50}, {"耐压", 50}, {"ID", 0}});
    m_list->appendTable(typedRows());
    QCOMPARE(m_list->findRow(0, column, prefix), found);
}

void TestReportList::rowColorsAreRoles()
{
    ReportListModel* model = m_list->listModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_list->appendRows({{"CAK45", "4.7", "1"}, {"CA45", "10", "2"}, {"GCA", "22", "3"}});
    auto colors = [model](int row, int column) {
        const QModelIndex index = model->index(row, column);
        return std::make_pair(index.data(Qt::BackgroundRole), index.data(Qt::ForegroundRole));
    };
    const QColor red(255, 80, 128), white(Qt::white), blue(0, 0, 255);

    model->setRowColors(1, white, red);
    model->setRowColors(2, blue); // text only
    model->setRowColors(-1, white, red);
    model->setRowColors(3, white, red); // past the last row
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(colors(0, column), std::make_pair(QVariant(), QVariant()));
        QCOMPARE(colors(1, column), std::make_pair(QVariant(red), QVariant(white)));
        QCOMPARE(colors(2, column), std::make_pair(QVariant(), QVariant(blue)));
    }

    // Redrawn when set: views hear of the row's colours.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    model->setRowColors(0, white, blue);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model->index(0, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model->index(0, 2));
    QVERIFY(changed[0][2].value<QList<int>>().contains(Qt::BackgroundRole));

    // Invalid colours take a row's off; clearing takes all.
    model->setRowColors(0, QColor(), QColor());
    QCOMPARE(colors(0, 0), std::make_pair(QVariant(), QVariant()));
    model->clearRowColors();
    QCOMPARE(colors(1, 0), std::make_pair(QVariant(), QVariant()));

    // They belong to the rows listed: new rows come without them.
    model->setRowColors(1, white, red);
    m_list->deleteAllRows();
    m_list->appendRows({{"CAK45", "4.7", "1"}, {"CA45", "10", "2"}});
    QCOMPARE(colors(1, 0), std::make_pair(QVariant(), QVariant()));
}

void TestReportList::rowsAsHighAsATreeMakesThem()
{
    m_list->appendRows({{"CAK45", "4.7", "1"}, {"GCA", "10", "2"}});
    m_list->resize(200, 200);
    m_list->show();
    QTreeView tree;
    tree.setRootIsDecorated(false);
    tree.setModel(m_list->listModel());
    tree.resize(200, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const int treeRow = tree.visualRect(m_list->listModel()->index(1, 0)).height();
    QVERIFY(treeRow > 0);
    QCOMPARE(m_list->rowHeight(1), treeRow);
    QCOMPARE(m_list->visualRect(m_list->listModel()->index(1, 0)).top(), treeRow);
}

void TestReportList::keysMoveFromRowToRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::addRow("down") << 1 << int(Qt::Key_Down) << 2;
    QTest::addRow("up") << 1 << int(Qt::Key_Up) << 0;
    QTest::addRow("home") << 2 << int(Qt::Key_Home) << 0;
    QTest::addRow("end") << 1 << int(Qt::Key_End) << 3;
    QTest::addRow("right stays in the row") << 2 << int(Qt::Key_Right) << 2;
}

void TestReportList::keysMoveFromRowToRow()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    m_list->appendRows({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    m_list->setCurrentRow(from);
    QTest::keyClick(m_list.get(), Qt::Key(key));
    QCOMPARE(m_list->currentRow(), to);
    QVERIFY(m_list->isRowSelected(to));
    // Tab leaves the list instead of walking along the row.
    QVERIFY(!m_list->tabKeyNavigation());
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
