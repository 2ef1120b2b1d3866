#pragma once

#include <QLabel>
#include <QUrl>

// Underlined text that opens its target (a web page or a "mailto:" address) in
// the default browser or mail program. Without a target it is a plain caption.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget* parent = nullptr);

    void setTarget(const QUrl& target);
    QUrl target() const { return m_target; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QUrl m_target;
};

// A new mail to the address with the subject filled in.
QUrl mailUrl(const QString& address, const QString& subject);
