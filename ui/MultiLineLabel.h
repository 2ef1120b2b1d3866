#pragma once

#include <QLabel>

// A label for long static texts. It wraps at its width, breaks lines at
// "\r\n" or "\n", and keeps the line pitch of the forms' design (one line per
// font pixel size), where the CJK fonts at hand would space lines further
// apart and push the last lines out of the label.
class MultiLineLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MultiLineLabel(QWidget* parent = nullptr);

    int linePitch() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
