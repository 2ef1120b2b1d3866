// scripts/team-server: sets up a server with the bundled catalogue in a folder of the test's
// own, and prints the line for corvatin.ini that the program connects with.

#include "ServerLoader.h"
#include "ServerSchema.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct ScriptRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ScriptRun runProgram(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ScriptRun run;
    // A bound on a hang only: a cold start takes seconds, a loaded machine several times more.
    run.finished = process.waitForFinished(180'000);
    if (!run.finished)
        process.kill();
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

ScriptRun runScript(const QStringList& arguments,
                    const QString& directory = QStringLiteral(TEAM_SERVER_DIR))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEAM_SERVER_DIR"), directory);
    environment.insert(QStringLiteral("CATGEN"), QStringLiteral(CATGEN_EXECUTABLE));
    return runProgram(QStringLiteral(TEAM_SERVER_SCRIPT), arguments, environment);
}

qint64 bundledProducts()
{
    SqliteConnection db;
    if (!db.open(QStringLiteral(BUNDLED_CATALOGUE), SQLITE_OPEN_READONLY))
        return -1;
    SqliteStatement count(db, "select count(*) from products");
    return count.step() == SqliteStatement::Step::Row ? count.columnInteger(0) : -1;
}

// Ports the script's probe finds free, as nobody listens there, but that no server can take: each
// is bound to a socket of ours that does not listen, as a client connection's own end is.
class TakenPorts
{
public:
    // The `count` ports from the script's first one on, one after another: a port held by
    // another program ends the run, as the script would have used it otherwise.
    explicit TakenPorts(int count)
    {
        for (int port = kFirstPort; int(m_sockets.size()) < count; ++port) {
            const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
            if (socket < 0)
                return;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(socket);
                return;
            }
            m_sockets.push_back(socket);
            m_ports << port;
        }
    }
    ~TakenPorts()
    {
        for (const int socket : m_sockets)
            ::close(socket);
    }
    TakenPorts(const TakenPorts&) = delete;
    TakenPorts& operator=(const TakenPorts&) = delete;

    QList<int> ports() const { return m_ports; }

    static constexpr int kFirstPort = 25432; // scripts/team-server's first_port

private:
    std::vector<int> m_sockets;
    QList<int> m_ports;
};

} // namespace

class TestTeamServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clientCountsTheProducts();
    void rolesMayDoTheirWork_data();
    void rolesMayDoTheirWork();
    void everyRoleReadsEveryCatalogueTable_data();
    void everyRoleReadsEveryCatalogueTable();
    void readmeListsTheGrants();
    void checkCommandReadsTheServerAsAReader_data();
    void checkCommandReadsTheServerAsAReader();
    void passwordsAreChecked();
    void passwordFileIsTheOwnersAlone();
    void runAgainPrintsTheSameLine();
    void stopStopsTheServer();
    void removeDeletesTheCluster();
    void startsOnAnotherPortWhenItsPortIsTaken();
    void serverThatDoesNotStartShowsItsLog();
    void refusesAFolderItDidNotMake_data();
    void refusesAFolderItDidNotMake();
    void cleanupTestCase();

private:
    QString conninfoFor(const QString& user) const;

    QString m_conninfo;
    QTemporaryDir m_scratch;
};

void TestTeamServer::initTestCase()
{
    // The folder above is closed to others, as a checkout in a private folder is: the server's
    // user (postgres, when run as root) cannot reach into it.
    const QString parent = QFileInfo(QStringLiteral(TEAM_SERVER_DIR)).path();
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // What an earlier, interrupted run left.
    if (QDir(QStringLiteral(TEAM_SERVER_DIR)).exists()) {
        runScript({QStringLiteral("remove")});
        QVERIFY(QDir(QStringLiteral(TEAM_SERVER_DIR)).removeRecursively());
    }
    const ScriptRun run = runScript({});
    QVERIFY2(run.finished && run.exitCode == 0, run.errors.constData());
    const QList<QByteArray> lines = run.output.trimmed().split('\n');
    const QString line = QString::fromUtf8(lines.constLast());
    QVERIFY2(line.startsWith(QLatin1String("Server=")), run.output.constData());
    m_conninfo = line.mid(7);
    QVERIFY2(!m_conninfo.contains(QLatin1String("password=")), qPrintable(line));
}

QString TestTeamServer::conninfoFor(const QString& user) const
{
    QString conninfo = m_conninfo;
    return conninfo.replace(QLatin1String("user=corvatin_editor"), QStringLiteral("user=") + user);
}

void TestTeamServer::clientCountsTheProducts()
{
    QString error;
    const PgConnection connection = connectToServer(m_conninfo, &error);
    QVERIFY2(connection, qPrintable(error));
    PGresult* result = PQexec(connection.get(), "select count(*) from products");
    QCOMPARE(PQresultStatus(result), PGRES_TUPLES_OK);
    const qint64 products = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
    PQclear(result);
    QVERIFY(products > 0);
    QCOMPARE(products, bundledProducts());
}

void TestTeamServer::rolesMayDoTheirWork_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<bool>("allowed");
    const QByteArray order = "insert into manage (Ddate, name, Model, Remarks, unit, orderKey) "
                             "values ('2024-01-02', 'n', 'CA45', '', 'u', 'k1') "
                             "on conflict (orderKey) do nothing";
    const QByteArray add = "insert into products (class, model) values ('片式', 'CA45')";
    const QByteArray edit = "update products set price = 1 where productId = 1";
    const QByteArray dropProduct = "delete from products where productId = 1";
    const QByteArray dropOrder = "delete from manage";
    const QByteArray dropSize = "delete from sizes where sizeId = 1";
    QTest::addRow("reader searches")
        << "corvatin_reader" << QByteArray("select * from products where class = '片式'") << true;
    QTest::addRow("reader reads the check's tables")
        << "corvatin_reader" << QByteArray("select * from ratings, esrFrequency limit 1") << true;
    QTest::addRow("reader reads the history")
        << "corvatin_reader" << QByteArray("select * from manage") << true;
    QTest::addRow("reader cannot order") << "corvatin_reader" << order << false;
    QTest::addRow("reader cannot edit") << "corvatin_reader" << edit << false;
    QTest::addRow("buyer orders") << "corvatin_buyer" << order << true;
    QTest::addRow("buyer cannot delete an order") << "corvatin_buyer" << dropOrder << false;
    QTest::addRow("buyer cannot add a product") << "corvatin_buyer" << add << false;
    QTest::addRow("buyer cannot edit") << "corvatin_buyer" << edit << false;
    QTest::addRow("editor orders") << "corvatin_editor" << order << true;
    QTest::addRow("editor adds a product") << "corvatin_editor" << add << true;
    QTest::addRow("editor edits") << "corvatin_editor" << edit << true;
    QTest::addRow("editor holds a product for its save")
        << "corvatin_editor" << QByteArray("select * from products where productId = 1 for update")
        << true;
    QTest::addRow("editor deletes a product") << "corvatin_editor" << dropProduct << true;
    QTest::addRow("editor deletes dimension rows") << "corvatin_editor" << dropSize << true;
    QTest::addRow("editor deletes an order") << "corvatin_editor" << dropOrder << true;
    QTest::addRow("editor cannot change the check's tables")
        << "corvatin_editor" << QByteArray("delete from ratings") << false;
    QTest::addRow("editor cannot change the tables")
        << "corvatin_editor" << QByteArray("alter table products add column x int") << false;
}

void TestTeamServer::rolesMayDoTheirWork()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, statement);
    QFETCH(bool, allowed);
    QString error;
    const PgConnection connection = connectToServer(conninfoFor(user), &error);
    QVERIFY2(connection, qPrintable(error));
    // Every statement is taken back, so that the rows do not change between rows of the table.
    PQclear(PQexec(connection.get(), "begin"));
    PGresult* result = PQexec(connection.get(), statement.constData());
    const ExecStatusType status = PQresultStatus(result);
    const QByteArray state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const QByteArray message = PQresultErrorMessage(result);
    PQclear(result);
    PQclear(PQexec(connection.get(), "rollback"));
    if (allowed)
        QVERIFY2(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK, message.constData());
    else
        QCOMPARE(state, QByteArray("42501")); // insufficient_privilege
}

// The application check and the parts-list check read every table the catalogue copies, the
// check's own ones too, under whichever role the person has.
void TestTeamServer::everyRoleReadsEveryCatalogueTable_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("table");
    for (const char* user : {"corvatin_reader", "corvatin_buyer", "corvatin_editor"}) {
        for (const ServerTable& table : kServerCopiedTables)
            QTest::addRow("%s reads %s", user, table.name) << user << QByteArray(table.name);
    }
}

void TestTeamServer::everyRoleReadsEveryCatalogueTable()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, table);
    QString error;
    const PgConnection connection = connectToServer(conninfoFor(user), &error);
    QVERIFY2(connection, qPrintable(error));
    PGresult* result = PQexec(connection.get(), "select count(*) from " + table);
    const ExecStatusType status = PQresultStatus(result);
    const QByteArray message = PQresultErrorMessage(result);
    const qint64 rows =
        status == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(result, 0, 0)).toLongLong() : -1;
    PQclear(result);
    QVERIFY2(status == PGRES_TUPLES_OK, message.constData());
    // The bundled catalogue has rows in every table but the order history.
    if (table != "manage")
        QVERIFY(rows > 0);
}

// The statements docs/team-server.md gives for setting up a server are the ones the script runs.
void TestTeamServer::readmeListsTheGrants()
{
    QFile readme(QStringLiteral(README_FILE));
    QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(readme.errorString()));
    const QByteArray text = readme.readAll();
    QByteArray block;
    for (const QByteArray& line : serverGrantStatements().trimmed().split('\n'))
        block += "       " + line + '\n';
    QVERIFY2(text.contains(block), block.constData());
    QVERIFY(block.contains("classStyles"));

    const ScriptRun printed = runProgram(QStringLiteral(CATGEN_EXECUTABLE), {"--grants"},
                                         QProcessEnvironment::systemEnvironment());
    QVERIFY2(printed.finished && printed.exitCode == 0, printed.errors.constData());
    QCOMPARE(printed.output, serverGrantStatements());
}

// corvatin-check on the team's server as a reader: the whole catalogue and a parts list give
// what they give on the catalogue file the server was loaded from.
void TestTeamServer::checkCommandReadsTheServerAsAReader_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QStringList conditions{"--voltage",   "5",  "--temperature",         "85",
                                 "--ripple-ma", "50", "--frequency-khz",       "100",
                                 "--level",     "II", "--series-ohm-per-volt", "1"};
    QTest::addRow("whole catalogue") << conditions;
    QTest::addRow("one class") << conditions + QStringList{"--class", "片式"};
    QTest::addRow("parts list") << QStringList{"--parts-list", "LIST"};
    QTest::addRow("parts list with conditions") << QStringList{"--parts-list", "LIST"} + conditions;
}

void TestTeamServer::checkCommandReadsTheServerAsAReader()
{
    QFETCH(QStringList, arguments);
    QVERIFY(m_scratch.isValid());
    const QString list = m_scratch.filePath(QStringLiteral("list.csv"));
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\"Reference\",\"Value\",\"Footprint\",\"Qty\",\"Working voltage\"\n"
               "\"C1,C2\",\"10uF\",\"\",\"2\",\"\"\n"
               "\"C10\",\"22uF\",\"B\",\"1\",\"12V\"\n"
               "\"C11\",\"4.7uF\",\"\",\"1\",\"\"\n");
    file.close();
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^LIST$")), list);

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const ScriptRun fromFile =
        runProgram(QStringLiteral(CHECK_EXECUTABLE),
                   arguments + QStringList{"--catalogue", BUNDLED_CATALOGUE}, environment);
    QVERIFY2(fromFile.finished && fromFile.exitCode == 0, fromFile.errors.constData());
    const ScriptRun fromServer = runProgram(
        QStringLiteral(CHECK_EXECUTABLE),
        arguments + QStringList{"--server", conninfoFor(QStringLiteral("corvatin_reader"))},
        environment);
    QVERIFY2(fromServer.finished && fromServer.exitCode == 0, fromServer.errors.constData());
    QVERIFY(fromServer.output.count('\n') > 2);
    QCOMPARE(fromServer.output, fromFile.output);
    QCOMPARE(fromServer.errors, fromFile.errors);
}

void TestTeamServer::passwordsAreChecked()
{
    QString conninfo = m_conninfo;
    conninfo.replace(QRegularExpression(QStringLiteral("passfile=\\S+")),
                     QStringLiteral("password=wrong"));
    QString error;
    QVERIFY(!connectToServer(conninfo, &error));
    QVERIFY2(error.contains(QLatin1String("password authentication failed")), qPrintable(error));
}

void TestTeamServer::passwordFileIsTheOwnersAlone()
{
    const QString pgpass = QStringLiteral(TEAM_SERVER_DIR "/pgpass");
    QVERIFY2(m_conninfo.contains(QStringLiteral("passfile=") + pgpass), qPrintable(m_conninfo));
    QCOMPARE(QFile(pgpass).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

void TestTeamServer::runAgainPrintsTheSameLine()
{
    const ScriptRun run = runScript({});
    QVERIFY2(run.finished && run.exitCode == 0, run.errors.constData());
    QCOMPARE(QString::fromUtf8(run.output.trimmed()), QStringLiteral("Server=") + m_conninfo);
}

void TestTeamServer::stopStopsTheServer()
{
    const ScriptRun run = runScript({QStringLiteral("stop")});
    QVERIFY2(run.finished && run.exitCode == 0, run.errors.constData());
    QString error;
    QVERIFY(!connectToServer(m_conninfo, &error));
}

void TestTeamServer::removeDeletesTheCluster()
{
    // Run as root, the cluster lives outside the folder, in one the file names.
    QFile record(QStringLiteral(TEAM_SERVER_DIR "/cluster"));
    const QString cluster = record.open(QIODevice::ReadOnly)
                                ? QString::fromLocal8Bit(record.readAll().trimmed())
                                : QStringLiteral(TEAM_SERVER_DIR);
    record.close();
    QVERIFY2(QFileInfo::exists(cluster + "/data/PG_VERSION"), qPrintable(cluster));
    const ScriptRun run = runScript({QStringLiteral("remove")});
    QVERIFY2(run.finished && run.exitCode == 0, run.errors.constData());
    QVERIFY(!QFileInfo::exists(cluster));
    QVERIFY(!QFileInfo::exists(QStringLiteral(TEAM_SERVER_DIR)));
}

// Another takes the port between the script's probe and the server's start (another cluster
// starting at the same time, a client's connection given it as its own end): the server starts
// on another, and the line says which.
void TestTeamServer::startsOnAnotherPortWhenItsPortIsTaken()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const TakenPorts taken(3);
    QCOMPARE(taken.ports().size(), 3);
    const ScriptRun run = runScript({}, folder.path());
    const auto removeServer =
        qScopeGuard([&] { runScript({QStringLiteral("remove")}, folder.path()); });
    QVERIFY2(run.finished && run.exitCode == 0, run.errors.constData());
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral("port=(\\d+) ")).match(QString::fromUtf8(run.output));
    QVERIFY2(port.hasMatch(), run.output.constData());
    QVERIFY2(port.captured(1).toInt() > taken.ports().constLast(), run.output.constData());
    QString error;
    const QString line = QString::fromUtf8(run.output.trimmed().split('\n').constLast());
    const PgConnection connection = connectToServer(line.mid(7), &error);
    QVERIFY2(connection, qPrintable(error));
}

// A server that cannot start says why on standard error: its log goes with the cluster.
void TestTeamServer::serverThatDoesNotStartShowsItsLog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const TakenPorts taken(12); // more than the script tries
    QCOMPARE(taken.ports().size(), 12);
    const ScriptRun run = runScript({}, folder.path());
    const auto removeServer =
        qScopeGuard([&] { runScript({QStringLiteral("remove")}, folder.path()); });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("the server did not start"), run.errors.constData());
    QVERIFY2(
        run.errors.contains("could not bind IPv4 address \"127.0.0.1\": Address already in use"),
        run.errors.constData());
}

void TestTeamServer::refusesAFolderItDidNotMake_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("set up") << QStringList();
    QTest::addRow("stop") << QStringList{"stop"};
    QTest::addRow("remove") << QStringList{"remove"};
}

// A folder named by mistake, holding files under the names the script uses for its own.
void TestTeamServer::refusesAFolderItDidNotMake()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList files = {"data/PG_VERSION", "run/server.log", "pgpass",   "port",
                               "ready",           "cluster",        "notes.txt"};
    for (const QString& name : files) {
        QVERIFY(QDir(folder.path()).mkpath(QFileInfo(name).path()));
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(name.toUtf8()) > 0);
    }

    const ScriptRun run = runScript(arguments, folder.path());
    // A script that took the folder after all may have started a server there.
    const auto stopServer = qScopeGuard([&] {
        if (run.exitCode == 0 && arguments.isEmpty())
            runScript({QStringLiteral("remove")}, folder.path());
    });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("was not made by scripts/team-server"), run.errors.constData());
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(file.readAll(), name.toUtf8());
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"cluster", "data", "notes.txt", "pgpass", "port", "ready", "run"}));
}

void TestTeamServer::cleanupTestCase()
{
    // A server that would not stop keeps its cluster, so that it can still be stopped by hand.
    runScript({QStringLiteral("remove")});
}

QTEST_GUILESS_MAIN(TestTeamServer)
#include "tst_teamserver.moc"
