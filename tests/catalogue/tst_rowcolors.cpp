#include "CatalogueDb.h"
#include "CatalogueFixture.h"
#include "CataloguePage.h"
#include "MainWindow.h"
#include "ProcessState.h"
#include "ReportListView.h"
#include "RowColors.h"
#include "RunDirectory.h"
#include "TestShell.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QColor kPinkRed(255, 80, 128);
const QColor kOlive(216, 216, 0);
const QColor kSelectedBlue(0, 96, 192);

// Grades in the order a search by model and price lists them.
std::vector<FixtureProduct> gradedProducts()
{
    const QString chip = QStringLiteral("片式");
    return {
        {1, chip, "CA45", 10, 16, "C", 2.0, QStringLiteral("民品级"), 1.0},
        {2, chip, "CA45", 10, 16, "C", 2.0, QStringLiteral("七专级"), 2.0},
        {3, chip, "CAK45", 10, 16, "C", 2.0, QStringLiteral("军品级"), 3.0},
        {4, chip, "CAK45", 10, 16, "C", 2.0, QStringLiteral("军品级"), 4.0},
        {5, chip, "CAK45", 10, 16, "C", 2.0, QStringLiteral("七专级"), 5.0},
        {6, chip, "GCA45", 10, 16, "C", 2.0, QStringLiteral("军品级"), 6.0},
        {7, chip, "GCA45", 22, 16, "E", 2.0, QStringLiteral("民品级"), 7.0},
        {8, chip, "GCA45", 22, 16, "E", 2.0, QStringLiteral("工业级"), 8.0},
    };
}

int colorSum(const QColor& c)
{
    return c.red() + c.green() + c.blue();
}

// The capacity cell is wide and its text short: its right end is bare.
QColor cellBackground(const ReportListView* list, int row)
{
    const QImage image = list->viewport()->grab().toImage();
    const QRect cell = list->visualRect(list->model()->index(row, 2));
    const QPoint bare(cell.right() - 4, cell.center().y());
    if (!image.rect().contains(bare))
        return QColor(); // not on screen; never equal to a drawn colour
    return image.pixelColor(bare);
}

} // namespace

// The marks are read back from the drawn list, as the user sees them.
class TestRowColors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void marks_data();
    void marks();
    void firstRowOfEachGradeIsMarked();
    void selectionIsBlueAndMovesOn();
    void emptyResultMarksNothing();
    void repeatedSearchesKeepOneSetOfMarks();
    void startUpRowsArePlain();
    void otherListsOfTheHostAreUntouched();

private:
    void search(const QString& capacity);
    QColor background(int row) const;
    // The model's colours of a row: background and text; invalid where it has none.
    std::pair<QColor, QColor> modelColors(const ReportListView* view, int row) const;
    // The rows whose model gives them a background.
    QList<int> markedRows(const ReportListView* view) const;
    // The darkest and brightest pixels of one cell of a row.
    std::pair<int, int> inkRange(int row) const;
    ReportListView* list() const { return m_page->resultList(); }

    QTemporaryDir m_dir;
    CatalogueDb m_db;
    TestShell m_shell{m_db};
    std::unique_ptr<QWidget> m_host; // stands in for the main window
    CataloguePage* m_page = nullptr;
    ReportListView* m_otherList = nullptr; // another list of the same host
};

void TestRowColors::initTestCase()
{
    const QString path = m_dir.filePath(QStringLiteral("vornix.dat"));
    QVERIFY(createCatalogue(path, gradedProducts()));
    QVERIFY(m_db.OpenCatalogue(path, QString()));
    m_db.BindRecordset();
}

void TestRowColors::init()
{
    m_host = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(m_host.get());
    m_page = new CataloguePage(m_shell);
    m_page->setFixedSize(560, 440);
    m_otherList = new ReportListView;
    m_otherList->setColumns({{QStringLiteral("A"), 120}, {QStringLiteral("B"), 120}});
    m_otherList->setFixedSize(260, 200);
    m_otherList->appendRows({{"军品级", "x"}, {"七专级", "y"}});
    layout->addWidget(m_page);
    layout->addWidget(m_otherList);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_page->FillFilterLists();
}

void TestRowColors::cleanup()
{
    m_host.reset();
}

void TestRowColors::search(const QString& capacity)
{
    m_page->findChild<QComboBox*>("combox3")->setEditText(capacity);
    m_page->SearchCatalogue();
}

QColor TestRowColors::background(int row) const
{
    return cellBackground(list(), row);
}

std::pair<QColor, QColor> TestRowColors::modelColors(const ReportListView* view, int row) const
{
    const QModelIndex index = view->model()->index(row, 0);
    return {index.data(Qt::BackgroundRole).value<QColor>(),
            index.data(Qt::ForegroundRole).value<QColor>()};
}

QList<int> TestRowColors::markedRows(const ReportListView* view) const
{
    QList<int> rows;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (modelColors(view, row).first.isValid())
            rows << row;
    }
    return rows;
}

std::pair<int, int> TestRowColors::inkRange(int row) const
{
    const QImage image = list()->viewport()->grab().toImage();
    const QRect cell = list()->visualRect(list()->model()->index(row, 1));
    int darkest = 3 * 255, brightest = 0;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const int sum = colorSum(image.pixelColor(x, y));
            darkest = qMin(darkest, sum);
            brightest = qMax(brightest, sum);
        }
    }
    return {darkest, brightest};
}

void TestRowColors::marks_data()
{
    // Calls of SetRowColor on one list: row, text colour, background colour.
    QTest::addColumn<QList<QList<int>>>("calls");
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("expected"); // invalid: the list's own colours

    QTest::addRow("a row gets its colour")
        << QList<QList<int>>{{1, 0xFFFFFF, 0x8050FF}} << 1 << kPinkRed;
    QTest::addRow("other rows keep theirs")
        << QList<QList<int>>{{1, 0xFFFFFF, 0x8050FF}} << 0 << QColor();
    QTest::addRow("a later item overrides an earlier one")
        << QList<QList<int>>{{1, 0xFFFFFF, 0x8050FF}, {1, 0xFFFFFF, 0x00D8D8}} << 1 << kOlive;
    QTest::addRow("-1 matches no row")
        << QList<QList<int>>{{-1, 0xFFFFFF, 0x8050FF}} << 0 << QColor();
}

void TestRowColors::marks()
{
    QFETCH(QList<QList<int>>, calls);
    QFETCH(int, row);
    QFETCH(QColor, expected);
    search("10");
    QVERIFY(ClearRowColors(list()));
    QVERIFY(!ClearRowColors(list()));
    QVERIFY(markedRows(list()).isEmpty());
    const QColor plain = background(row);

    for (const QList<int>& call : calls)
        SetRowColor(list(), call[0], ColorRef(call[1]), ColorRef(call[2]));
    QCOMPARE(background(row), expected.isValid() ? expected : plain);
    // The model holds what is drawn.
    const auto [back, text] = modelColors(list(), row);
    QCOMPARE(back, expected);
    QCOMPARE(text, expected.isValid() ? QColor(Qt::white) : QColor());
}

void TestRowColors::firstRowOfEachGradeIsMarked()
{
    search("10");
    // 民品级, 七专级, 军品级, 军品级, 七专级, 军品级
    QCOMPARE(list()->rowCount(), 6);
    const QColor plain = background(0);
    QCOMPARE(background(2), kPinkRed);
    QCOMPARE(background(1), kOlive);
    for (int later : {3, 4, 5})
        QCOMPARE(background(later), plain);
    QVERIFY(plain != kPinkRed && plain != kOlive);

    // White text on the marks, the list's dark text elsewhere.
    const auto [markedDarkest, markedBrightest] = inkRange(2);
    QVERIFY2(markedDarkest >= colorSum(kPinkRed) - 6, qPrintable(QString::number(markedDarkest)));
    QVERIFY(markedBrightest >= 3 * 245);
    QVERIFY(inkRange(3).first < 300);
}

void TestRowColors::selectionIsBlueAndMovesOn()
{
    search("10");
    list()->setCurrentRow(2); // the marked 军品级 row
    QCOMPARE(background(2), kSelectedBlue);
    const auto [darkest, brightest] = inkRange(2);
    QVERIFY(darkest >= colorSum(kSelectedBlue) - 6);
    QVERIFY(brightest >= 3 * 245);

    list()->setCurrentRow(4);
    QCOMPARE(background(2), kPinkRed);
    QCOMPARE(background(4), kSelectedBlue);
    QCOMPARE(background(1), kOlive);
}

void TestRowColors::emptyResultMarksNothing()
{
    search("47"); // nothing of that capacity
    QCOMPARE(list()->rowCount(), 0);
    // Marked all the same: its selection will be the marks' blue.
    QVERIFY(ClearRowColors(list()));

    // Rows without either grade: nothing is marked.
    search("22");
    QCOMPARE(list()->rowCount(), 2);
    QVERIFY(markedRows(list()).isEmpty());
    QCOMPARE(background(0), background(1));
    QVERIFY(background(0) != kPinkRed && background(0) != kOlive);
}

void TestRowColors::repeatedSearchesKeepOneSetOfMarks()
{
    QAbstractItemDelegate* own = list()->itemDelegate();
    for (int i = 0; i < 20; ++i)
        search(i % 2 ? "10" : "22");
    QCOMPARE(markedRows(list()), QList<int>({1, 2}));
    QCOMPARE(modelColors(list(), 2), std::make_pair(kPinkRed, QColor(Qt::white)));
    QCOMPARE(modelColors(list(), 1), std::make_pair(kOlive, QColor(Qt::white)));
    // One marking delegate, not one wrapped in another per search: cleared, the list draws as
    // it did before its first search.
    QVERIFY(list()->itemDelegate() != own);
    QVERIFY(ClearRowColors(list()));
    QCOMPARE(list()->itemDelegate(), own);
    QVERIFY(markedRows(list()).isEmpty());
}

void TestRowColors::startUpRowsArePlain()
{
    // The start-up sequence and its worker's fill list the chip class without marking it.
    QTemporaryDir runDir;
    QVERIFY(QDir(runDir.path()).mkpath("db"));
    QVERIFY(createCatalogue(runDir.filePath("db/vornix.dat"), gradedProducts()));
    setRunDirectory(runDir.path());
    CatalogueDb db;
    MainWindow window(db);
    QSignalSpy filled(&window, &MainWindow::initialFillFinished);
    // The splash would otherwise stay until the window's timer closes it.
    QTimer::singleShot(0, &window, [] {
        if (QWidget* splash = QApplication::activeModalWidget())
            splash->close();
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Created();
    QVERIFY(filled.count() == 1 || filled.wait(30000));

    const ReportListView* startList = window.cataloguePage()->resultList();
    QCOMPARE(startList->rowCount(), 8);
    // By model: the first 七专级 and 军品级 rows a search would mark.
    QCOMPARE(startList->cellText(1, 6), QStringLiteral("七专级"));
    QCOMPARE(startList->cellText(2, 6), QStringLiteral("军品级"));
    QVERIFY(markedRows(startList).isEmpty());
    const QColor plain = cellBackground(startList, 0);
    QVERIFY(plain.isValid());
    QVERIFY(plain != kPinkRed && plain != kOlive);
    for (int row = 1; row < 8; ++row)
        QCOMPARE(cellBackground(startList, row), plain);
}

void TestRowColors::otherListsOfTheHostAreUntouched()
{
    QAbstractItemDelegate* delegate = m_otherList->itemDelegate();
    search("10");
    QCOMPARE(m_otherList->itemDelegate(), delegate);

    // Its selection is drawn as the style draws it, not in the list's blue.
    m_otherList->setCurrentRow(0);
    const QImage image = m_otherList->viewport()->grab().toImage();
    const QRect cell = m_otherList->visualRect(m_otherList->model()->index(0, 1));
    const QColor selected = image.pixelColor(cell.right() - 4, cell.center().y());
    QVERIFY(selected != kSelectedBlue);
    QCOMPARE(selected, m_otherList->palette().color(QPalette::Active, QPalette::Highlight));
}

QTEST_MAIN(TestRowColors)
#include "tst_rowcolors.moc"
