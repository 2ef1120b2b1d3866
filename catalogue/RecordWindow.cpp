#include "RecordWindow.h"

#include "CatalogueDb.h"
#include "EditModes.h"
#include "Numbers.h"
#include "PictureButton.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QShortcut>

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

const QColor kBackground(237, 242, 245);
const QColor kBorder(0x1F, 0x3F, 0x6E);
const QColor kTitle(0x1F, 0x3F, 0x6E);
const QColor kButtonBorder(0x7F, 0x9D, 0xB9);
const QColor kButtonFocus(0x2C, 0x5A, 0x94);
const QColor kButtonText(0x33, 0x33, 0x33);

// Far above any tantalum capacitor (a few thousand µF, a few hundred volts), and far below
// what a slip of the keyboard gives (1e308).
constexpr double kLargestCapacity = 1e6; // µF: one farad
constexpr double kLargestVoltage = 1e4;  // V

RecordWindowRunner& runner()
{
    static RecordWindowRunner instance;
    return instance;
}

enum class Look
{
    Normal,
    PointedAt,
    Pressed
};

// The face of the 67x27 action button, in the look of the search button.
QPixmap actionButtonFace(const QString& caption, Look look, const QFont& font)
{
    const QSize size(67, 27);
    QPixmap picture(size);
    picture.fill(kBackground);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient fill(0, 0, 0, size.height());
    switch (look) {
    case Look::Normal:
        fill.setColorAt(0, QColor(0xFA, 0xFC, 0xFE));
        fill.setColorAt(0.5, QColor(0xE6, 0xEE, 0xF6));
        fill.setColorAt(1, QColor(0xCF, 0xDD, 0xEB));
        break;
    case Look::PointedAt:
        fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        fill.setColorAt(0.5, QColor(0xEE, 0xF4, 0xFB));
        fill.setColorAt(1, QColor(0xD9, 0xE6, 0xF3));
        break;
    case Look::Pressed:
        fill.setColorAt(0, QColor(0xC6, 0xD6, 0xE8));
        fill.setColorAt(1, QColor(0xDE, 0xE8, 0xF3));
        break;
    }
    const QRectF outer = QRectF(picture.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(look == Look::Normal ? kButtonBorder : kButtonFocus, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(outer, 2.5, 2.5);

    QFont captionFont = font;
    captionFont.setPixelSize(13);
    p.setFont(captionFont);
    p.setPen(kButtonText);
    const int shift = look == Look::Pressed ? 1 : 0;
    p.drawText(picture.rect().translated(shift, shift), Qt::AlignCenter, caption);
    return picture;
}

void setButtonPictures(PictureButton* button, const QString& name)
{
    button->setPictureFiles(QStringLiteral(":/main/%1-normal.png").arg(name),
                            QStringLiteral(":/main/%1-hover.png").arg(name),
                            QStringLiteral(":/main/%1-pressed.png").arg(name));
}

// Esc would close a dialog; a record window closes only by its close button
// (and the edit window also by Enter in its price box).
class KeepOpenOnEscape : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void useDesktopKeys(QDialog& window, QAbstractButton* enterRuns)
{
    for (QObject* child : window.children()) {
        if (dynamic_cast<KeepOpenOnEscape*>(child))
            delete child;
    }
    // The title bar's minimise and maximise pictures do nothing: Tab passes them by.
    for (PictureButton* button : window.findChildren<PictureButton*>()) {
        if (button->objectName() != QLatin1String(kCheckWindowFrame.minimise) &&
            button->objectName() != QLatin1String(kCheckWindowFrame.restore))
            button->setFocusPolicy(Qt::StrongFocus);
    }
    const auto enter = [&window, enterRuns] {
        if (auto* focused = qobject_cast<QAbstractButton*>(window.focusWidget()))
            focused->click();
        else
            enterRuns->click();
    };
    for (const int key : {Qt::Key_Return, Qt::Key_Enter})
        QObject::connect(new QShortcut(QKeySequence(key), &window), &QShortcut::activated, &window,
                         enter);
}

void skinRecordWindow(QDialog& window, const QString& actionCaption, const WindowFrame& frame)
{
    window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window.move(50, 50);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kBackground);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.installEventFilter(new KeepOpenOnEscape(&window));
    keepLongTexts(&window);

    for (const char* strip : frame.borders) {
        auto* label = window.findChild<QLabel*>(QLatin1String(strip));
        label->setAutoFillBackground(true);
        QPalette stripColors = label->palette();
        stripColors.setColor(QPalette::Window, kBorder);
        label->setPalette(stripColors);
    }
    auto* title = window.findChild<QLabel*>(QLatin1String(frame.title));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette titleColors = title->palette();
    titleColors.setColor(QPalette::WindowText, kTitle);
    title->setPalette(titleColors);

    setButtonPictures(window.findChild<PictureButton*>(QLatin1String(frame.minimise)),
                      QStringLiteral("minimise"));
    setButtonPictures(window.findChild<PictureButton*>(QLatin1String(frame.restore)),
                      QStringLiteral("restore"));
    auto* close = window.findChild<PictureButton*>(QLatin1String(frame.close));
    setButtonPictures(close, QStringLiteral("close"));
    QObject::connect(close, &QAbstractButton::clicked, &window, &QWidget::close);

    skinActionButton(window, frame.action, actionCaption);

    for (QComboBox* box : window.findChildren<QComboBox*>())
        box->setCompleter(nullptr); // the record takes the text as typed
}

void addWindowFrame(QDialog& window, const WindowFrame& frame, const QSize& size,
                    const QString& title)
{
    // Where the forms of the check windows put them.
    const int w = size.width();
    const int h = size.height();
    const QRect strips[] = {
        {w - 4, 3, 4, h - 4}, {1, h - 4, w - 5, 4}, {0, 4, 4, h - 4}, {1, 0, w - 1, 4}};
    for (std::size_t i = 0; i < std::size(strips); ++i) {
        auto* strip = new QLabel(&window);
        strip->setObjectName(QLatin1String(frame.borders[i]));
        strip->setGeometry(strips[i]);
    }
    auto* caption = new QLabel(title, &window);
    caption->setObjectName(QLatin1String(frame.title));
    caption->setGeometry(23, 15, w - 46, 16);
    const std::pair<const char*, QRect> buttons[] = {
        {frame.minimise, {w - 101, 1, 26, 18}},
        {frame.restore, {w - 75, 1, 26, 18}},
        {frame.close, {w - 49, 1, 44, 18}},
        {frame.action, {w - 79, h - 39, 67, 27}},
    };
    for (const auto& [name, place] : buttons) {
        auto* button = new PictureButton(&window);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(place);
    }
    window.setWindowTitle(title);
    window.resize(size);
}

void skinActionButton(QDialog& window, const char* buttonName, const QString& caption)
{
    auto* action = window.findChild<PictureButton*>(QLatin1String(buttonName));
    action->setPictures(actionButtonFace(caption, Look::Normal, window.font()),
                        actionButtonFace(caption, Look::PointedAt, window.font()),
                        actionButtonFace(caption, Look::Pressed, window.font()));
}

void FillRecordLists(CatalogueDb& db, QComboBox* klass, QComboBox* model, QComboBox* rank)
{
    struct ListQuery
    {
        QComboBox* box;
        const CatalogueQueries::Statement& select;
        const char* field;
    };
    const ListQuery queries[] = {
        {klass, CatalogueQueries::kRecordClassList, "class"},
        {model, CatalogueQueries::kRecordModelList, "model"},
        {rank, CatalogueQueries::kRecordGradeList, "rank"},
    };
    for (const ListQuery& query : queries) {
        const QString typed = query.box->currentText();
        db.OpenQuery(query.select);
        db.MoveFirst();
        const int n = db.RecordCount();
        QString value;
        for (int i = 1; i <= n; ++i) {
            db.ReadText(query.field, value);
            query.box->addItem(value);
            db.MoveNext();
        }
        // Adding the first item would have made it the box's text.
        query.box->setCurrentIndex(-1);
        query.box->setEditText(typed);
    }
    db.CloseQuery();
}

QString recordNumbersProblem(const QString& capacity, const QString& voltage, const QString& esr,
                             const QString& price)
{
    double value = 0;
    if (parseRealStrict(capacity, &value) && !(value > 0 && value <= kLargestCapacity))
        return QStringLiteral("capacitance %1 uF is not above 0 and at most %2")
            .arg(capacity)
            .arg(kLargestCapacity);
    if (parseRealStrict(voltage, &value) && !(value > 0 && value <= kLargestVoltage))
        return QStringLiteral("rated voltage %1 V is not above 0 and at most %2")
            .arg(voltage)
            .arg(kLargestVoltage);
    // An empty or zero ESR stands for "not given"; below zero it is no resistance at all.
    if (parseRealStrict(esr, &value) && !(value >= 0 && std::isfinite(value)))
        return QStringLiteral("ESR %1 ohm is negative or not finite").arg(esr);
    if (parseRealStrict(price, &value) && !(value >= 0 && std::isfinite(value)))
        return QStringLiteral("price %1 is negative or not finite").arg(price);
    return {};
}

QString recordNumbersAdvice(const QString& capacity, const QString& voltage, const QString& esr,
                            const QString& price)
{
    struct Field
    {
        const QString& text;
        const char16_t* name;
        const char16_t* unit;
        double lowest; // the value must be above this (or at least it, for ESR and price)
        bool lowestAllowed;
        double highest;
    };
    const Field fields[] = {
        {capacity, u"电容容量", u"μF", 0, false, kLargestCapacity},
        {voltage, u"额定耐压", u"V", 0, false, kLargestVoltage},
        {esr, u"ESR", u"Ω", 0, true, std::numeric_limits<double>::max()},
        {price, u"价格", u"元", 0, true, std::numeric_limits<double>::max()},
    };
    for (const Field& f : fields) {
        const QString name = QString::fromUtf16(f.name);
        const QString unit = QString::fromUtf16(f.unit);
        double value = 0;
        if (!parseRealStrict(f.text, &value))
            return QStringLiteral("%1须为数字（%2），“%3”不是数字。").arg(name, unit, f.text);
        const bool aboveLowest = f.lowestAllowed ? value >= f.lowest : value > f.lowest;
        if (!aboveLowest || value > f.highest)
            return f.highest < std::numeric_limits<double>::max()
                       ? QStringLiteral("%1须大于0且不超过%2%3。")
                             .arg(name)
                             .arg(f.highest)
                             .arg(unit)
                       : QStringLiteral("%1不能为负数。").arg(name);
    }
    return {};
}

void setRecordWindowRunner(RecordWindowRunner newRunner)
{
    runner() = std::move(newRunner);
}

void runRecordWindow(QDialog& window)
{
    if (runner())
        runner()(window);
    else
        window.exec();
}
