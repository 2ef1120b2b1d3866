#include "ProgramLook.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

void applyProgramLook()
{
    // The forms' labels are sized for a 12-pixel CJK font with 14-pixel lines;
    // WenQuanYi Micro Hei keeps to that where Noto Sans CJK needs 17.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);

    // Qt's own texts (the save dialog's buttons, a line edit's context menu)
    // in Chinese like the rest of the program, whatever the user's locale.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}
