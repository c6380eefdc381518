#include <cstring>
#include <exception>
#include <iostream>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "core/Error.h"
#include "core/Version.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[]) {
    // Answered before Qt starts: it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "gentrans " << gentrans::ProgramVersion << '\n';
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gentrans"));
    QApplication::setApplicationVersion(QString::fromLatin1(gentrans::ProgramVersion));
    QApplication::setOrganizationName(QStringLiteral("gentrans"));
    try {
        // Created before the window and destroyed after it.
        gentrans::SimulationState state;
        gentrans::ParameterTable table;
        gentrans::TForm1 window(state, table);
        if (const QScreen* screen = window.screen())
            window.move(screen->availableGeometry().center() - window.rect().center());
        // Where the user last left it, if anywhere.
        window.restorePlacement();
        window.show();
        // Without a window manager nothing would activate it, and activation loads the data set.
        window.activateWindow();
        QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromStdString(gentrans::FailureText(error)));
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString());
    }
    return 0;
}
