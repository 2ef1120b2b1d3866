// Draws the case drawing of every series in a catalogue, one JPEG per model,
// into the folder the program reads them from (images/ beside it):
//   drawgen --catalogue db/vornix.dat --out images

#include "CaseDrawing.h"
#include "CatalogueDb.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>
#include <vector>

namespace {

std::vector<SeriesOutline> readSeries(CatalogueDb& db)
{
    std::vector<SeriesOutline> series;
    db.OpenQuery(QStringLiteral("select model, min(class) as class from products group by model "
                                "order by model"));
    const int n = db.RecordCount();
    for (int i = 1; i <= n; ++i) {
        SeriesOutline outline;
        db.ReadText("model", outline.model);
        db.ReadText("class", outline.productClass);
        outline.chip = outline.productClass == QStringLiteral("片式");
        series.push_back(outline);
        db.MoveNext();
    }
    // Every case of a series lists the same items; keep them in catalogue order.
    for (SeriesOutline& outline : series) {
        db.OpenQuery(QStringLiteral("select itemName from sizes where model = ?"),
                     {DbParam::text(outline.model)});
        const int items = db.RecordCount();
        QString name;
        for (int i = 1; i <= items; ++i) {
            db.ReadText("itemName", name);
            if (!outline.itemNames.contains(name))
                outline.itemNames << name;
            db.MoveNext();
        }
    }
    db.CloseQuery();
    return series;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the case drawings of a catalogue."));
    const QCommandLineOption catalogueOption(QStringLiteral("catalogue"),
                                             QStringLiteral("The catalogue file to read."),
                                             QStringLiteral("file"));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("The folder for the drawings."),
                                       QStringLiteral("dir"));
    parser.addOption(catalogueOption);
    parser.addOption(outOption);
    parser.addHelpOption();
    parser.process(app);
    if (!parser.isSet(catalogueOption) || !parser.isSet(outOption)) {
        std::fprintf(stderr, "drawgen: --catalogue and --out are required\n");
        return 2;
    }

    CatalogueDb db;
    if (!db.OpenCatalogue(parser.value(catalogueOption), QString())) {
        std::fprintf(stderr, "drawgen: cannot open %s\n",
                     qPrintable(parser.value(catalogueOption)));
        return 1;
    }
    db.BindRecordset();
    const std::vector<SeriesOutline> series = readSeries(db);
    if (series.empty()) {
        std::fprintf(stderr, "drawgen: the catalogue lists no series\n");
        return 1;
    }

    QDir out(parser.value(outOption));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "drawgen: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    for (const SeriesOutline& outline : series) {
        const QString path = out.filePath(outline.model + QStringLiteral(".jpg"));
        QImageWriter writer(path, "jpg");
        writer.setQuality(90);
        if (!writer.write(paintCaseDrawing(outline))) {
            std::fprintf(stderr, "drawgen: %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
    }
    std::printf("drawgen: %zu drawings in %s\n", series.size(), qPrintable(out.path()));
    return 0;
}
