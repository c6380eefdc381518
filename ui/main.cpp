#include <exception>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "core/Error.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gentrans"));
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
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromStdString(gentrans::FailureText(error)));
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString());
    }
    return 0;
}
