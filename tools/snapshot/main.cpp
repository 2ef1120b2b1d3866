// Renders every page and window of the program to PNG, offscreen, for the
// user guide and the README. Usage:
//   snapshot [--run-dir DIR] [--out DIR]
// The run directory (default: the program's, beside this tool's build) must
// hold the catalogue db/vornix.dat.

#include "CaseDrawingWindow.h"
#include "CatalogueDb.h"
#include "CataloguePage.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "ProcessState.h"
#include "ProgramLook.h"
#include "RecordWindow.h"
#include "ReportListView.h"
#include "RunDirectory.h"
#include "ShowMessage.h"
#include "SplashWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

// File names by page, as the user guide refers to them.
const char* const kPageShots[] = {"main-catalogue", "main-derating", "main-power", "main-guide",
                                  "main-history",   "main-order",    "main-about"};

bool save(QWidget& widget, const QDir& out, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = out.filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

bool shootMessage(const QDir& out, const QString& name, const QString& title, const QString& text,
                  int icon, int buttons, int width)
{
    MessageRequest& request = processState().messageRequest;
    request = MessageRequest{title, text, icon, width, 0, 0};
    processState().MessageButtonSet = buttons;
    MessageWindow window;
    window.show();
    return save(window, out, name);
}

// The reference pages as a user leaves them: the derating page with the
// tantalum capacitor's rules open, the power page with both results.
void showReferenceAnswers(QWidget& window, Page page)
{
    if (page == Page::Derating) {
        auto* ranges = window.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
        QTest::keyClick(ranges, Qt::Key_Down); // 战略导弹
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("TreeBox1"));
        const auto found =
            tree->findItems(QStringLiteral("钽电解电容器"), Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty()) {
            tree->expandItem(found.front()->parent()->parent());
            tree->expandItem(found.front()->parent());
            tree->setCurrentItem(found.front());
        }
    } else if (page == Page::Power) {
        auto* temperatures = window.findChild<QComboBox*>(QStringLiteral("ComboBox3"));
        QTest::keyClick(temperatures, Qt::Key_Down);
        QTest::keyClick(temperatures, Qt::Key_Down); // 85℃
        auto* voltages = window.findChild<QComboBox*>(QStringLiteral("combox4"));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(voltages, Qt::Key_Down); // 16
        const char* const inputs[][2] = {
            {"editbox2", "10"}, {"editbox3", "0.5"}, {"editbox4", "100"}, {"editbox5", "0.5"}};
        for (const auto& input : inputs) {
            auto* edit = window.findChild<QLineEdit*>(QLatin1String(input[0]));
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClicks(edit, QLatin1String(input[1]));
        }
        window.findChild<QPushButton*>(QStringLiteral("btn3"))->click();
    }
}

// A search with its marked grade rows, the case drawing of a row and that
// row's edit window.
bool shootCatalogueTools(MainWindow& window, const QDir& out)
{
    window.navigate(Page::Catalogue);
    window.findChild<QComboBox*>(QStringLiteral("combox1"))->setEditText(QStringLiteral("片式"));
    window.findChild<QComboBox*>(QStringLiteral("combox3"))->setEditText(QStringLiteral("10"));
    window.findChild<QComboBox*>(QStringLiteral("combox2"))->setEditText(QStringLiteral("16"));
    CataloguePage* catalogue = window.cataloguePage();
    catalogue->SearchCatalogue();
    ReportListView* list = catalogue->resultList();
    const int row = list->findRow(0, 1, QStringLiteral("CAK45"));
    list->setCurrentRow(row < 0 ? 0 : row);
    catalogue->ShowCaseSize();
    bool ok = save(window, out, QStringLiteral("main-catalogue-grades"));

    catalogue->OpenCaseDrawing();
    if (CaseDrawingWindow* viewer = CaseDrawingWindow::find()) {
        // The offscreen screen is square; a wide window shows the drawing as drawn.
        viewer->showNormal();
        viewer->resize(1100, 700);
        ok = save(*viewer, out, QStringLiteral("case-drawing")) && ok;
        viewer->close();
    } else {
        ok = false;
    }

    setRecordWindowRunner([&ok, &out](QDialog& editor) {
        editor.show();
        ok = save(editor, out, QStringLiteral("record-edit")) && ok;
        editor.close();
    });
    catalogue->OpenEditRecord();
    setRecordWindowRunner({});
    return ok;
}

// The history page with a few orders, the first one's remarks in the status
// line. The orders are added inside a transaction that is rolled back, so the
// catalogue file is left as it was; this replaces the empty page's picture.
bool shootHistory(MainWindow& window, CatalogueDb& catalogue, const QDir& out)
{
    const char* const orders[][5] = {
        {"2024年3月5日", "张三", "CAK45 10uF 16V C", "数量：2000 交期：两周内",
         "宁夏星日电子有限公司"},
        {"2024年3月18日", "李四", "CA42 4.7uF 35V", "数量：500", "株洲宏达电子股份有限公司"},
        {"2024年4月2日", "王五", "CAK45 47uF 10V D", "数量：100 需带原厂合格证", "银川新元电子"},
        {"2024年5月9日", "赵六", "CA45 22uF 16V B", "数量：3000", "国营七一八厂"},
    };
    if (!catalogue.ExecuteStatement(QStringLiteral("begin")))
        return false;
    bool added = true;
    for (const auto& order : orders) {
        DbParams values;
        for (const char* text : order)
            values.push_back(DbParam::text(QString::fromUtf8(text)));
        added = catalogue.ExecuteStatement(QStringLiteral("insert into manage (Ddate, name, "
                                                          "Model, Remarks, unit) values (?, ?, "
                                                          "?, ?, ?)"),
                                           values) &&
                added;
    }
    window.navigate(Page::History);
    auto* list = window.findChild<ReportListView*>(QStringLiteral("ListView2"));
    QCoreApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->listModel()->index(0, 1)).center());
    const bool saved = save(window, out, QStringLiteral("main-history"));
    catalogue.ExecuteStatement(QStringLiteral("rollback"));
    return saved && added;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyProgramLook();

    QCommandLineParser parser;
    const QCommandLineOption runDirOption(QStringLiteral("run-dir"),
                                          QStringLiteral("The program's run directory."),
                                          QStringLiteral("dir"), QStringLiteral(CORVATIN_RUN_DIR));
    const QCommandLineOption outOption(QStringLiteral("out"),
                                       QStringLiteral("Where the pictures go."),
                                       QStringLiteral("dir"), QStringLiteral("."));
    parser.addOption(runDirOption);
    parser.addOption(outOption);
    parser.addHelpOption();
    parser.process(app);
    setRunDirectory(parser.value(runDirOption));
    QDir out(parser.value(outOption));
    out.mkpath(QStringLiteral("."));

    createProcessState();
    setMessageWindowRunner({}); // start-up messages are not shown here

    CatalogueDb catalogue;
    MainWindow window(catalogue);
    window.show();
    QSignalSpy filled(&window, &MainWindow::initialFillFinished);
    // The splash closes on the window's own timer; the pictures follow the fill.
    window.Created();
    if (window.initialFillRunning() && filled.isEmpty())
        filled.wait(30000);

    bool ok = true;
    for (int page = 6; page >= 0; --page) {
        window.navigate(static_cast<Page>(page));
        showReferenceAnswers(window, static_cast<Page>(page));
        ok = save(window, out, QString::fromLatin1(kPageShots[page])) && ok;
    }

    SplashWindow splash;
    splash.show();
    ok = save(splash, out, QStringLiteral("splash")) && ok;

    ok = shootMessage(out, QStringLiteral("message-error"), QStringLiteral("数据库连接错误"),
                      QStringLiteral("数据库损坏或丢失，请重新下载或安装该软件！"), 3, 1, 375) &&
         ok;
    ok = shootMessage(out, QStringLiteral("message-question"), QStringLiteral("警告"),
                      QStringLiteral("数据将永久性删除并且不可恢复，确认要删除吗？"), 2, 2, 390) &&
         ok;
    ok = shootCatalogueTools(window, out) && ok;
    ok = shootHistory(window, catalogue, out) && ok;
    return ok ? 0 : 1;
}
