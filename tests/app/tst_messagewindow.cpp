#include "MessageWindow.h"
#include "PictureBox.h"
#include "PictureButton.h"
#include "ProcessState.h"
#include "ShowMessage.h"
#include "TransparentLabel.h"
#include "ui_MessageWindow.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on the message window as soon as it is open.
void whenShown(std::function<void(MessageWindow*, Ui::MessageWindow*)> answer)
{
    QTimer::singleShot(0, [answer] {
        auto* window = qobject_cast<MessageWindow*>(QApplication::activeModalWidget());
        QVERIFY(window);
        answer(window, window->form());
        if (window->isVisible())
            window->reject(); // never leave a test hanging
    });
}

} // namespace

class TestMessageWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void size_data();
    void size();
    void layout_data();
    void layout();
    void answers_data();
    void answers();
    void oneMessageAtATime();
    void titleDragsTheWindow();
};

void TestMessageWindow::initTestCase()
{
    setMessageWindowRunner(&MessageWindow::run);
}

void TestMessageWindow::size_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // 0: not given
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expected");
    const QString forty = QString(40, QLatin1Char('x'));
    QTest::addRow("40-byte text, automatic") << forty << 0 << 0 << QSize(340, 172);
    QTest::addRow("20 Chinese characters are 40 bytes")
        << QString(20, QChar(0x7535)) << 0 << 0 << QSize(340, 172);
    QTest::addRow("line breaks count two bytes") << "ab\ncd\r\nef" << 0 << 0 << QSize(310, 172);
    QTest::addRow("width given") << forty + forty << 375 << 0 << QSize(375, 172);
    QTest::addRow("both given") << forty << 500 << 260 << QSize(500, 260);
}

void TestMessageWindow::size()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, expected);
    QSize shown;
    QPoint place;
    whenShown([&](MessageWindow* window, Ui::MessageWindow*) {
        shown = window->size();
        place = window->pos();
    });
    ShowMessage("title", text, InformationIcon, ConfirmOnly,
                width ? std::optional(width) : std::nullopt,
                height ? std::optional(height) : std::nullopt);
    QCOMPARE(shown, expected);
    const MessageRequest& request = processState().messageRequest;
    QCOMPARE(QSize(request.width, request.height), expected);

    // Centred by the work area's right and bottom edges.
    const QRect work = QApplication::primaryScreen()->availableGeometry();
    QCOMPARE(place, QPoint((work.x() + work.width() - expected.width()) / 2,
                           (work.y() + work.height() - expected.height()) / 2));
}

void TestMessageWindow::layout_data()
{
    QTest::addColumn<int>("buttonSet");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addRow("one button") << 1 << 341 << 172;
    QTest::addRow("two buttons") << 2 << 400 << 215;
    QTest::addRow("two buttons, odd width") << 2 << 375 << 300;
}

void TestMessageWindow::layout()
{
    QFETCH(int, buttonSet);
    QFETCH(int, width);
    QFETCH(int, height);
    whenShown([&](MessageWindow*, Ui::MessageWindow* ui) {
        const int W = width, H = height;
        // Skin edges flush with the border.
        QCOMPARE(ui->图片框_上中->width(), W - 12);
        QCOMPARE(ui->图片框_上右->x(), W - 6);
        QCOMPARE(ui->图片框_中左->height(), H - 47);
        QCOMPARE(ui->图片框_中右->geometry(), QRect(W - 6, 41, 6, H - 47));
        QCOMPARE(ui->图片框_下中->geometry(), QRect(6, H - 6, W, 6));
        QCOMPARE(ui->图片框_下右->pos(), QPoint(W - 7, H - 7));
        QCOMPARE(ui->图片框_下左->pos(), QPoint(0, H - 7));
        // Title buttons 30, 49 and 68 pixels left of the right border.
        QCOMPARE(ui->图形按钮_关闭->x(), W - 30);
        QCOMPARE(ui->图形按钮_最大化->x(), W - 49);
        QCOMPARE(ui->图形按钮_最小化->x(), W - 68);

        auto* confirm = ui->图形按钮_确认;
        auto* cancel = ui->图形按钮_取消;
        QCOMPARE(confirm->y(), H - 50);
        if (buttonSet == 1) {
            QVERIFY(cancel->isHidden());
            QCOMPARE(confirm->x(), (W - 75) / 2);
        } else {
            QVERIFY(!cancel->isHidden());
            QCOMPARE(confirm->x(), (W - 75 - 90) / 2);
            QCOMPARE(cancel->x(), (W - 75 + 90) / 2);
            QCOMPARE(cancel->y(), H - 50);
        }
        QCOMPARE(ui->透明标签->geometry(), QRect(100, 67, W - 120, H - 50 - 80));
        QCOMPARE(ui->透明标签_窗口标题->width(), W - 100);
        QCOMPARE(ui->透明标签->text(), QStringLiteral("正文"));
        QCOMPARE(ui->透明标签_窗口标题->text(), QStringLiteral("标题"));
        QVERIFY(!ui->图片框->picture().isNull()); // the icon of kind 2
    });
    ShowMessage(QStringLiteral("标题"), QStringLiteral("正文"), QuestionIcon, buttonSet, width,
                height);
}

void TestMessageWindow::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addRow("confirm") << "confirm" << 1;
    QTest::addRow("cancel") << "cancel" << 0;
    QTest::addRow("close button") << "close" << 0;
    QTest::addRow("enter") << "enter" << 1;
    QTest::addRow("escape") << "escape" << 0;
    QTest::addRow("closed by the system") << "system" << 0;
    QTest::addRow("maximise does nothing, then confirm") << "maximise" << 1;
}

void TestMessageWindow::answers()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    whenShown([&](MessageWindow* window, Ui::MessageWindow* ui) {
        if (action == "confirm")
            ui->图形按钮_确认->click();
        else if (action == "cancel")
            ui->图形按钮_取消->click();
        else if (action == "close")
            ui->图形按钮_关闭->click();
        else if (action == "enter")
            QTest::keyClick(window, Qt::Key_Return);
        else if (action == "escape")
            QTest::keyClick(window, Qt::Key_Escape);
        else if (action == "system")
            window->close();
        else if (action == "maximise") {
            const QRect before = window->geometry();
            ui->图形按钮_最大化->click();
            QTest::mouseDClick(ui->透明标签_窗口标题, Qt::LeftButton);
            QCOMPARE(window->geometry(), before);
            QVERIFY(window->isVisible());
            ui->图形按钮_确认->click();
        }
    });
    QCOMPARE(ShowMessage("t", "question?", QuestionIcon, ConfirmAndCancel), result);
    QCOMPARE(processState().messageRequest.result, result);
}

void TestMessageWindow::oneMessageAtATime()
{
    int nested = -1;
    whenShown([&](MessageWindow*, Ui::MessageWindow* ui) {
        nested = ShowMessage("second", "not shown", ErrorIcon, ConfirmOnly);
        ui->图形按钮_确认->click();
    });
    QCOMPARE(ShowMessage("first", "shown", ErrorIcon, ConfirmOnly), 1);
    QCOMPARE(nested, 0);
}

void TestMessageWindow::titleDragsTheWindow()
{
    whenShown([&](MessageWindow* window, Ui::MessageWindow* ui) {
        const QPoint before = window->pos();
        TransparentLabel* title = ui->透明标签_窗口标题;
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), title->mapToGlobal(QPointF(40, 30)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(title, &move);
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(window->pos(), before + QPoint(30, 20));
    });
    ShowMessage("drag", "me", InformationIcon, ConfirmOnly);
}

QTEST_MAIN(TestMessageWindow)
#include "tst_messagewindow.moc"
