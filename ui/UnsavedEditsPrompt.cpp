#include "ui/UnsavedEditsPrompt.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace gentrans {

UnsavedEditsPrompt::Answer MessageBoxUnsavedEditsPrompt::ask(QWidget* parent, const QString& sourceName)
{
    const QMessageBox::StandardButton button = QMessageBox::warning(
        parent, QCoreApplication::applicationName(),
        QStringLiteral("The parameters of %1 have been edited.\nSave them to a file before closing?").arg(sourceName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (button) {
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    default:
        return Answer::Cancel;
    }
}

}  // namespace gentrans
