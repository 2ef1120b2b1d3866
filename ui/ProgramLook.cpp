#include "ProgramLook.h"

#include <QApplication>
#include <QFont>

void applyProgramLook()
{
    // The forms' labels are sized for a 12-pixel CJK font with 14-pixel lines;
    // WenQuanYi Micro Hei keeps to that where Noto Sans CJK needs 17.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}
