// Pictures of the window's three pages after a default run, for comparing the window with its
// layout by eye: window_screenshots FOLDER writes page1.png to page3.png there.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

#include "model/ParameterTable.h"
#include "model/SimulationState.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "Usage: window_screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(arguments[1]);
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "Cannot create folder %s\n", qPrintable(folder.path()));
        return 1;
    }

    gentrans::SimulationState state;
    gentrans::ParameterTable table;
    gentrans::TForm1 window(state, table);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "The window did not become active\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("Calc")), Qt::LeftButton);
    window.repaint();
    std::printf("default run, click to painted window: %lld ms\n", static_cast<long long>(timer.elapsed()));
    QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("Button3")), Qt::LeftButton);

    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const QString file = folder.filePath(QStringLiteral("page%1.png").arg(page + 1));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "Cannot create file %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
