#include "EditModes.h"
#include "LinkLabel.h"
#include "MultiLineLabel.h"
#include "PictureButton.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void decimalMode_data();
    void decimalMode();
    void keyColourIsTransparent();
    void pictureFilesShowInTheirStates_data();
    void pictureFilesShowInTheirStates();
    void mailLink();
    void multiLineLabelKeepsTheDesignPitch();
};

void TestControls::decimalMode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addRow("digits") << "4700"
                            << "4700";
    QTest::addRow("one point") << "6.3"
                               << "6.3";
    QTest::addRow("letters refused") << "1a2b"
                                     << "12";
    QTest::addRow("second point refused") << "1.2.3"
                                          << "1.23";
    QTest::addRow("sign refused") << "-5"
                                  << "5";
}

void TestControls::decimalMode()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QLineEdit edit;
    setDecimalMode(&edit);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), shown);
}

void TestControls::keyColourIsTransparent()
{
    QPixmap picture(4, 2);
    picture.fill(QColor(255, 0, 255));
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 2, 2, Qt::white);
    }
    PictureButton button;
    button.setKeyColor(QColor(255, 0, 255));
    button.setPictures(picture);
    button.resize(4, 2);
    const QImage shown = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(shown.pixel(3, 1) != qRgb(255, 0, 255)); // the background shows through
}

void TestControls::pictureFilesShowInTheirStates_data()
{
    QTest::addColumn<bool>("pointedAtFile"); // false: the file is missing
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QRgb>("shown");
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    QTest::addRow("normal") << true << false << false << red;
    QTest::addRow("pointed at") << true << true << false << green;
    QTest::addRow("pressed") << true << true << true << blue;
    QTest::addRow("missing pointed-at file") << false << true << false << red;
}

// The pictures are read only when first drawn: each state must still show its own file, and a
// key colour set afterwards applies to them.
void TestControls::pictureFilesShowInTheirStates()
{
    QFETCH(bool, pointedAtFile);
    QFETCH(bool, hovered);
    QFETCH(bool, pressed);
    QFETCH(QRgb, shown);
    QTemporaryDir dir;
    const QString names[] = {dir.filePath("normal.png"), dir.filePath("hover.png"),
                             dir.filePath("pressed.png")};
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        if (i == 1 && !pointedAtFile)
            continue;
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(colours[i]);
        picture.setPixel(3, 1, qRgb(255, 0, 255));
        QVERIFY(picture.save(names[i]));
    }

    PictureButton button;
    button.setPictureFiles(names[0], names[1], names[2]);
    button.setKeyColor(QColor(255, 0, 255));
    QCOMPARE(button.sizeHint(), QSize(4, 2));
    button.resize(4, 2);
    if (hovered) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&button, &enter);
    }
    button.setDown(pressed);
    const QImage grabbed = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grabbed.pixel(0, 0), shown);
    QVERIFY(grabbed.pixel(3, 1) != qRgb(255, 0, 255));
}

void TestControls::mailLink()
{
    const QUrl url = mailUrl("cs@example.cn", QStringLiteral("关于Corvatin"));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), QStringLiteral("cs@example.cn"));
    QCOMPARE(url.query(QUrl::FullyDecoded), QStringLiteral("subject=关于Corvatin"));
}

void TestControls::multiLineLabelKeepsTheDesignPitch()
{
    MultiLineLabel label;
    QFont font = label.font();
    font.setPixelSize(12);
    label.setFont(font);
    QCOMPARE(label.linePitch(), 13);
    // Eight lines of 13 pixels fit a 109-pixel label; every line is drawn.
    label.setText(QStringLiteral("一\r\n二\r\n三\r\n四\r\n五\r\n六\r\n七\r\n八"));
    label.resize(200, 109);
    const QImage shown = label.grab().toImage();
    bool inkInLastLine = false;
    for (int y = 7 * 13; y < 8 * 13 && !inkInLastLine; ++y)
        for (int x = 0; x < 20 && !inkInLastLine; ++x)
            inkInLastLine = qGray(shown.pixel(x, y)) < 128;
    QVERIFY(inkInLastLine);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
