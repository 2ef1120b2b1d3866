// catgen: builds the catalogue file the program ships with from the CSV
// tables in data/, or a large synthetic catalogue for benchmarks; and puts a
// catalogue on a team's PostgreSQL server.

#include "CatalogueWriter.h"
#include "Csv.h"
#include "Expansion.h"
#include "ServerLoader.h"
#include "ServerSchema.h"
#include "SourceData.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace {

int usageError(const QCommandLineParser& parser, const QString& message)
{
    std::fprintf(stderr, "catgen: %s\n\n%s", qPrintable(message), qPrintable(parser.helpText()));
    return 2;
}

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Creates the server's tables where missing, copies the file into them and compares.
int loadServer(const QString& conninfo, const QString& file, const QString& what)
{
    QString error;
    const PgConnection connection = connectToServer(conninfo, &error);
    if (!connection) {
        std::fprintf(stderr, "catgen: cannot connect to the server: %s\n", qPrintable(error));
        return 1;
    }
    if (!createServerSchema(connection.get(), &error)) {
        std::fprintf(stderr, "catgen: cannot create the server's tables: %s\n", qPrintable(error));
        return 1;
    }
    if (!createTrigramIndexes(connection.get(), &error))
        std::fprintf(stderr,
                     "catgen: warning: no trigram indexes, the order history's searches will "
                     "read every order: %s\n",
                     qPrintable(error));
    ServerLoadReport report;
    const bool loaded = copyCatalogueToServer(file, connection.get(), report);
    for (const TableComparison& table : report.tables)
        std::printf("%s\n", qPrintable(table.describe()));
    if (!loaded) {
        std::fflush(stdout); // the tables first, then what went wrong
        std::fprintf(stderr, "catgen: %s\n", qPrintable(report.error));
        return 1;
    }
    std::printf("catgen: copied %s to the server; every table is the same\n", qPrintable(what));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("catgen"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the catalogue file from the CSV tables, or a synthetic one."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QString defaultDataDir = QStringLiteral(CATGEN_DEFAULT_DATA_DIR);
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("The folder with series.csv, cases.csv, case_items.csv, grades.csv, "
                       "esr_frequency.csv, styles.csv "
                       "(default: %1).")
            .arg(defaultDataDir),
        QStringLiteral("dir"), defaultDataDir);
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("The catalogue file to write; replaced only once it is complete."),
        QStringLiteral("file"));
    const QCommandLineOption syntheticOption(
        QStringLiteral("synthetic"),
        QStringLiteral("N products drawn from the data instead of the real catalogue."),
        QStringLiteral("N"));
    const QCommandLineOption postgresOption(
        QStringLiteral("postgres"),
        QStringLiteral("Put the catalogue on this PostgreSQL server (a libpq conninfo or URI): "
                       "create its tables, copy every row, and compare each table with the "
                       "file. Refused when the server's tables hold rows."),
        QStringLiteral("conninfo"));
    const QCommandLineOption fromOption(
        QStringLiteral("from"),
        QStringLiteral("With --postgres: copy this catalogue file (products, sizes, the order "
                       "history and the check's tables) instead of one built from the data."),
        QStringLiteral("file"));
    const QCommandLineOption grantsOption(
        QStringLiteral("grants"),
        QStringLiteral("Print the GRANT statements that give the reader, buyer and editor group "
                       "roles their rights on the server catalogue's tables, and do nothing "
                       "else."));
    parser.addOption(dataOption);
    parser.addOption(outOption);
    parser.addOption(syntheticOption);
    parser.addOption(postgresOption);
    parser.addOption(fromOption);
    parser.addOption(grantsOption);

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            parser,
            QStringLiteral("unknown argument %1").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(grantsOption)) {
        const QByteArray statements = serverGrantStatements();
        const bool written = std::fwrite(statements.constData(), 1, size_t(statements.size()),
                                         stdout) == size_t(statements.size()) &&
                             std::fflush(stdout) == 0;
        if (!written)
            std::fprintf(stderr, "catgen: cannot write the statements to standard output: %s\n",
                         std::strerror(errno));
        return written ? 0 : 1;
    }
    const bool toServer = parser.isSet(postgresOption);
    if (parser.isSet(fromOption)) {
        if (!toServer)
            return usageError(parser, QStringLiteral("--from needs --postgres"));
        if (parser.isSet(outOption) || parser.isSet(syntheticOption))
            return usageError(parser,
                              QStringLiteral("--from copies a file: no --out or --synthetic"));
        return loadServer(parser.value(postgresOption), parser.value(fromOption),
                          parser.value(fromOption));
    }
    if (!parser.isSet(outOption) && !toServer)
        return usageError(parser, QStringLiteral("--out is missing"));
    long long synthetic = -1;
    if (parser.isSet(syntheticOption)) {
        bool ok = false;
        synthetic = parser.value(syntheticOption).toLongLong(&ok);
        if (!ok || synthetic < 1)
            return usageError(parser, QStringLiteral("--synthetic needs a positive whole number"));
    }
    const std::filesystem::path dataDir = localPath(parser.value(dataOption));
    // For the server without --out, the catalogue goes through a file of its own that is
    // thrown away afterwards.
    QTemporaryDir scratch;
    QString file = parser.value(outOption);
    if (file.isEmpty()) {
        if (!scratch.isValid()) {
            std::fprintf(stderr, "catgen: cannot make a temporary folder: %s\n",
                         qPrintable(scratch.errorString()));
            return 1;
        }
        file = scratch.filePath(QStringLiteral("catalogue.dat"));
    }
    const std::filesystem::path out = localPath(file);

    try {
        const catgen::SourceData data = catgen::loadSourceData(dataDir);
        const catgen::Catalogue catalogue = catgen::expandCatalogue(data);

        catgen::CatalogueWriter writer(out);
        long long products = 0;
        if (synthetic > 0) {
            catgen::synthesiseProducts(catalogue.products, synthetic,
                                       [&](const catgen::Product& p) {
                                           writer.addProduct(p);
                                           ++products;
                                       });
        } else {
            for (const catgen::Product& p : catalogue.products) {
                writer.addProduct(p);
                ++products;
            }
        }
        for (const catgen::SizeRow& s : catalogue.sizes)
            writer.addSize(s);
        writer.addCheckData(data);
        writer.finish();
        std::printf("catgen: wrote %lld products and %zu dimension rows to %s\n", products,
                    catalogue.sizes.size(),
                    parser.isSet(outOption) ? out.string().c_str() : "a temporary file");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catgen: %s\n", e.what());
        return 1;
    }
    const QString what =
        parser.isSet(outOption)
            ? file
            : QStringLiteral("the catalogue built from %1").arg(parser.value(dataOption));
    return toServer ? loadServer(parser.value(postgresOption), file, what) : 0;
}
