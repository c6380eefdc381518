/*
 * Shows an error in a modal box, so the caller waits until it is dismissed.
 */
#include "ui/MessageDisplay.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace gentrans {

void MessageBoxDisplay::showError(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QCoreApplication::applicationName(), message);
}

}  // namespace gentrans
