#include "CatalogueDb.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "ProcessState.h"
#include "ProgramLook.h"
#include "ShowMessage.h"
#include "XlsWriter.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Corvatin"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icon/corvatin-256.png")));
    applyProgramLook();

    createProcessState();
    processState().xlsWriter = XlsWriter::Create();
    std::atexit(releaseProcessState);
    setMessageWindowRunner(&MessageWindow::run);

    // Declared first, so that it outlives the window and every page using it.
    CatalogueDb catalogue;
    MainWindow window(catalogue);
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    // The start-up sequence runs inside the event loop, so that closing the
    // window at any point of it ends the loop.
    QTimer::singleShot(0, &window, &MainWindow::Created);
    return app.exec();
}
