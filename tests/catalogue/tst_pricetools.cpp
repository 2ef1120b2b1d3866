#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "PriceTools.h"
#include "ProcessState.h"
#include "ReportListView.h"
#include "ShowMessage.h"
#include "TestShell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kUntouched = QStringLiteral("clipboard before");

// What a command left behind: its message (empty title: none) and the clipboard.
struct Outcome
{
    QString title;
    QString text;
    int width = 0;
    int height = 0;
    QString clipboard = kUntouched;
};

} // namespace
Q_DECLARE_METATYPE(Outcome)

class TestPriceTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commands_data();
    void commands();
    void roundsHalvesAwayFromZero_data();
    void roundsHalvesAwayFromZero();
    void orderTakesTheRowToTheOrderForm();

private:
    QAction* menuItem(const QString& text) const;

    CatalogueDb m_db; // not opened: the price tools read only the list
    TestShell m_shell{m_db};
    std::unique_ptr<CataloguePage> m_page;
    std::vector<MessageRequest> m_messages;
};

void TestPriceTools::initTestCase()
{
    setMessageWindowRunner([this] {
        m_messages.push_back(processState().messageRequest);
        processState().messageRequest.result = 1;
    });
}

void TestPriceTools::init()
{
    m_messages.clear();
    m_page = std::make_unique<CataloguePage>(m_shell);
    QGuiApplication::clipboard()->setText(kUntouched);
}

QAction* TestPriceTools::menuItem(const QString& text) const
{
    for (QAction* action : m_page->findChild<QMenu*>("del")->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void TestPriceTools::commands_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("command");
    QTest::addColumn<Outcome>("outcome");

    const QString military = QStringLiteral("军品级");
    const QString head = QStringLiteral("型号：CAK45 16V/4.7μ B 号壳。\r\n\r\n");
    const Outcome noPrice270{QStringLiteral("对不起！"), QStringLiteral("目前不包含该产品的报价。"),
                             270};
    const Outcome noPrice280{QStringLiteral("对不起！"), QStringLiteral("目前不包含该产品的报价。"),
                             280};
    const Outcome notMilitary{QStringLiteral("注意："),
                              QStringLiteral("最高限价仅对军品级元件有效！"), 290};

    QTest::addRow("pre-tax price of 20")
        << "20" << military << "税前价格"
        << Outcome{QStringLiteral("税前价格"), head + QStringLiteral("税前价格为：18.2元。"), 300,
                   170};
    QTest::addRow("maximum price of 20")
        << "20" << military << "最高限价"
        << Outcome{QStringLiteral("最高限价仅限军品"),
                   head + QStringLiteral("最高税后限价为：33.34元。"), 300, 170};
    QTest::addRow("pre-tax price worked in single precision")
        << "3.5" << military << "税前价格"
        << Outcome{QStringLiteral("税前价格"), head + QStringLiteral("税前价格为：3.18元。"), 300,
                   170};
    QTest::addRow("maximum price worked in single precision")
        << "15" << military << "最高限价"
        << Outcome{QStringLiteral("最高限价仅限军品"),
                   head + QStringLiteral("最高税后限价为：25元。"), 300, 170};
    QTest::addRow("pre-tax price read as the number the text begins with")
        << "２0元" << military << "税前价格"
        << Outcome{QStringLiteral("税前价格"), head + QStringLiteral("税前价格为：18.2元。"), 300,
                   170};
    QTest::addRow("pre-tax price of 0") << "0" << military << "税前价格" << noPrice270;
    QTest::addRow("pre-tax price of no number") << "面议" << military << "税前价格" << noPrice270;
    QTest::addRow("maximum price of 0") << "0" << military << "最高限价" << noPrice280;
    QTest::addRow("maximum price of 七专级")
        << "20" << QStringLiteral("七专级") << "最高限价" << notMilitary;
    QTest::addRow("maximum price of 军品 alone")
        << "20" << QStringLiteral("军品") << "最高限价" << notMilitary;
    QTest::addRow("grade checked before the price")
        << "0" << QStringLiteral("工业级") << "最高限价" << notMilitary;

    QTest::addRow("copy price as shown")
        << "018.50" << military << "复制价格" << Outcome{{}, {}, 0, 0, "018.50"};
    QTest::addRow("copy price of 0") << "0" << military << "复制价格" << noPrice270;
    QTest::addRow("copy model") << "20" << military << "复制型号"
                                << Outcome{{}, {}, 0, 0, "CAK45 16V/4.7UF B 号壳 军品级"};
    QTest::addRow("copy model without a price")
        << "0" << military << "复制型号" << Outcome{{}, {}, 0, 0, "CAK45 16V/4.7UF B 号壳 军品级"};
    QTest::addRow("formatted copy")
        << "18.5" << military << "格式复制"
        << Outcome{{}, {}, 0, 0, "CAK45 16V/4.7UF B 号壳 军品级 ￥:18.5"};
    QTest::addRow("formatted copy of price 0")
        << "0" << military << "格式复制"
        << Outcome{{}, {}, 0, 0, "CAK45 16V/4.7UF B 号壳 军品级 ￥:0"};
}

void TestPriceTools::commands()
{
    QFETCH(QString, price);
    QFETCH(QString, grade);
    QFETCH(QString, command);
    QFETCH(Outcome, outcome);

    m_page->showResultRows({{"片式", "CA45", "10", "25", "C", "1", "工业级", "9", "7"},
                            {"片式", "CAK45", "4.7", "16", "B", "2.8", grade, price, "1"}});
    m_page->resultList()->setCurrentRow(1);
    QAction* item = menuItem(command);
    QVERIFY(item);
    item->trigger();

    QCOMPARE(QGuiApplication::clipboard()->text(), outcome.clipboard);
    if (outcome.title.isEmpty()) {
        QVERIFY(m_messages.empty());
        return;
    }
    QCOMPARE(m_messages.size(), size_t(1));
    const MessageRequest& message = m_messages[0];
    QCOMPARE(message.title, outcome.title);
    QCOMPARE(message.text, outcome.text);
    QCOMPARE(message.iconKind, 1);
    QCOMPARE(processState().MessageButtonSet, 1);
    QCOMPARE(message.width, outcome.width);
    QCOMPARE(message.height, outcome.height);
}

void TestPriceTools::roundsHalvesAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::addRow("half up") << 2.125 << 2.13;
    QTest::addRow("below half") << 2.1249 << 2.12;
    QTest::addRow("negative half away from zero") << -2.125 << -2.13;
    QTest::addRow("zero") << 0.0 << 0.0;
    QTest::addRow("whole") << 91.0 << 91.0;
}

void TestPriceTools::roundsHalvesAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(roundToCents(value), rounded);
}

void TestPriceTools::orderTakesTheRowToTheOrderForm()
{
    m_page->showResultRows({{"固体引线", "CAK", "4.7", "16", "2", "4", "军品级", "6", "6"}});
    m_page->resultList()->setCurrentRow(0);
    QSignalSpy ordered(m_page.get(), &CataloguePage::orderRequested);
    menuItem(QStringLiteral("在线订购"))->trigger();
    QCOMPARE(ordered.size(), 1);
    QCOMPARE(ordered[0][0].toString(), QStringLiteral("CAK 16V/4.7μF 2号壳 军品级"));
    QVERIFY(m_messages.empty());
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);
}

QTEST_MAIN(TestPriceTools)
#include "tst_pricetools.moc"
