// Pictures of the window's pages after a sweep, for comparing the window with its layout by eye:
// window_screenshots FOLDER writes page1.png, page2.png, ... there. The window opens as on the
// screen the platform offers (scripts/screenshots.sh gives it several sizes and scale factors),
// fitted to it; with the Machine and Modes pages computed, so no page is shown empty.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>

#include "model/ParameterTable.h"
#include "model/SimulationState.h"
#include "ui/MessageDisplay.h"
#include "ui/TForm1.h"

namespace {

// A message box would wait for a click that never comes.
class PrintedMessages : public gentrans::MessageDisplay {
public:
    void showError(QWidget*, const QString& message) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(message));
    }
};

void click(QWidget& window, const char* name) {
    if (auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name))) QTest::mouseClick(widget, Qt::LeftButton);
}

}  // namespace

int main(int argc, char* argv[]) {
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
    window.setMessageDisplay(std::make_unique<PrintedMessages>());
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "The window did not become active\n");
        return 1;
    }
    const QScreen* screen = window.screen();
    std::printf("screen %dx%d (scale %g), window %dx%d\n", screen->availableGeometry().width(),
                screen->availableGeometry().height(), screen->devicePixelRatio(), window.width(), window.height());

    // An operating point exists at a smaller load torque; a sweep of LD1 with w on its own axis.
    QAbstractItemModel& grid = *window.findChild<QTableView*>(QStringLiteral("Data"))->model();
    grid.setData(grid.index(1, 22), QStringLiteral("-0,1"));
    window.findChild<QCheckBox*>(QStringLiteral("interval"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("CB9"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("Show_Legend"))->setChecked(true);
    window.findChild<QSlider*>(QStringLiteral("TrackBar2"))->setValue(2);
    QElapsedTimer timer;
    timer.start();
    click(window, "Calc");
    while (window.calculationRunning()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    window.repaint();
    std::printf("sweep, click to painted window: %lld ms\n", static_cast<long long>(timer.elapsed()));
    click(window, "Button3");
    click(window, "MachineCalculate");
    click(window, "ModesCalculate");

    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        window.repaint();
        const QString file = folder.filePath(QStringLiteral("page%1.png").arg(page + 1));
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "Cannot create file %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
