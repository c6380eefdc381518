/*
 * Handles the help and version options on standard output; otherwise opens the main window over
 * one simulation state and one parameter table and runs Qt's event loop. The state and the table
 * are locals of the try block, so the window that uses them is destroyed first even when an
 * exception unwinds it. Exceptions that reach main end in a message box.
 */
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

namespace {

constexpr const char* Usage =
    "Usage: gentrans [Qt options]\n"
    "       gentrans --help | --version\n"
    "\n"
    "Opens the window that simulates transients of an RLC circuit and a synchronous generator.\n"
    "\n"
    "  -h, --help   print this text and end\n"
    "  --version    print the program's name and version and end\n"
    "\n"
    "Qt's own options are taken as well, e.g. -platform offscreen. The same calculations\n"
    "run from scripts with gentrans-cli; see gentrans(1) and gentrans-cli(1).\n";

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts: they need no display.
    for (int i = 1; i < argc; ++i) {
        // The first match wins wherever it stands: "-platform offscreen --version" still prints
        // the version.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "gentrans " << gentrans::ProgramVersion << '\n';
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << Usage;
            return 0;
        }
    }
    // Stays outside the try block because the message boxes in the handlers need a living
    // QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gentrans"));
    QApplication::setApplicationVersion(QString::fromLatin1(gentrans::ProgramVersion));
    QApplication::setOrganizationName(QStringLiteral("gentrans"));
    try {
        // Created before the window and destroyed after it.
        gentrans::SimulationState state;
        gentrans::ParameterTable table;
        gentrans::TForm1 window(state, table);
        // The difference of the centres is the top-left corner: 1920 by 1040 available at 0, 0 and
        // an 800 by 600 window give (959, 519) - (399, 299) = (560, 220).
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
