#pragma once

#include "MainWindow.h"
#include "ProcessState.h"
#include "ShowMessage.h"
#include "SplashWindow.h"

#include <QApplication>
#include <QSize>
#include <QTest>
#include <QTimer>

#include <vector>

// What a run of the start-up sequence showed.
struct StartupObservation
{
    QSize splashSize; // empty: no splash was shown
    bool splashOpenAfterEscape = false;
    std::vector<MessageRequest> messages;
    std::vector<int> buttonSets;
};

// Runs the start-up sequence, noting every message and the splash it shows
// (and whether the splash stays open when Esc is pressed on it).
inline StartupObservation startUp(MainWindow& window)
{
    StartupObservation seen;
    setMessageWindowRunner([&seen] {
        seen.messages.push_back(processState().messageRequest);
        seen.buttonSets.push_back(processState().MessageButtonSet);
    });
    QTimer::singleShot(100, [&seen, &window] {
        if (auto* splash = qobject_cast<SplashWindow*>(QApplication::activeModalWidget())) {
            seen.splashSize = splash->size();
            QTest::keyClick(splash, Qt::Key_Escape);
            seen.splashOpenAfterEscape = splash->isVisible();
        }
        // The rest of the splash's two seconds pass at once: the timer, not the test, closes it.
        if (auto* timer1 = window.findChild<QTimer*>(QStringLiteral("timer1")))
            timer1->setInterval(0);
    });
    window.show();
    window.Created();
    QTest::qWait(200); // lets the splash check run when there was no splash
    setMessageWindowRunner({});
    return seen;
}
