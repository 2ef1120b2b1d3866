// skingen draws every picture of the program's skin, writes them under the assets
// folder together with assets.qrc, and checks each file by reading it back.
// It is run by hand; its output is committed.

#include "AssetWriter.h"
#include "IconArt.h"
#include "MainWindowArt.h"
#include "MessageBoxArt.h"
#include "SkinPainting.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Drawing text needs a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("skingen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the skin pictures and assets.qrc."));
    parser.addHelpOption();
    const QCommandLineOption outOption(
        QStringLiteral("out"), QStringLiteral("Assets folder to write."), QStringLiteral("dir"),
        QStringLiteral(SKINGEN_DEFAULT_OUT_DIR));
    parser.addOption(outOption);
    parser.process(app);

    const QFontInfo fontInfo(SkinPainting::font(14));
    if (fontInfo.family() != QLatin1String("Noto Sans CJK SC") &&
        fontInfo.family() != QLatin1String("WenQuanYi Micro Hei")) {
        std::fprintf(stderr,
                     "skingen: neither Noto Sans CJK SC nor WenQuanYi Micro Hei is "
                     "installed (got %s)\n",
                     qPrintable(fontInfo.family()));
        return 1;
    }

    const QDir outDir(parser.value(outOption));
    if (!QDir().mkpath(outDir.absolutePath())) {
        std::fprintf(stderr, "skingen: cannot create %s\n", qPrintable(outDir.absolutePath()));
        return 1;
    }

    std::vector<Picture> pictures = MainWindowArt::pictures();
    for (Picture& picture : MessageBoxArt::pictures())
        pictures.push_back(std::move(picture));
    for (Picture& picture : IconArt::pictures())
        pictures.push_back(std::move(picture));

    AssetWriter writer(outDir);
    bool ok = writer.writeAll(pictures);
    ok = writer.writeResourceFile(pictures) && ok;
    if (!ok) {
        std::fprintf(stderr, "skingen: some pictures failed\n");
        return 1;
    }
    return 0;
}
