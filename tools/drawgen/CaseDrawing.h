#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// What one series' outline drawing shows: the series, the kind of case, and
// the names of the dimension items the catalogue lists for it (its sizes rows).
struct SeriesOutline
{
    QString model;
    QString productClass;
    bool chip = false; // a moulded chip; otherwise an axial leaded part
    QStringList itemNames;
};

// A datasheet-style outline drawing, not to scale: chips in top and side view
// with their terminations, leaded parts with body, leads and polarity mark,
// each dimension named by its item name, and a title block with the model.
QImage paintCaseDrawing(const SeriesOutline& series, const QSize& size = QSize(1200, 600));
