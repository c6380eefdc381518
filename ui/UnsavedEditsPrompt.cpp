/*
 * Words the question about unsaved parameter edits and shows it in a modal warning box. ask() only
 * turns the pressed button into an Answer; saving or dropping the edits is left to the caller.
 */
#include "ui/UnsavedEditsPrompt.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace gentrans {

QString UnsavedEditsQuestion(const QString& sourceName, UnsavedEditsPrompt::Occasion occasion) {
    QString before;
    switch (occasion) {
        case UnsavedEditsPrompt::Occasion::Closing:
            before = QStringLiteral("closing");
            break;
        case UnsavedEditsPrompt::Occasion::LoadingDataSet:
            before = QStringLiteral("loading another data set");
            break;
        case UnsavedEditsPrompt::Occasion::ReadingFile:
            before = QStringLiteral("reading another file");
            break;
    }
    // Both values go in with one arg() call, so a "%2" inside sourceName stays as it is instead of
    // being taken for the second placeholder.
    return QStringLiteral("The parameters of %1 have been edited.\nSave them to a file before %2?")
        .arg(sourceName, before);
}

UnsavedEditsPrompt::Answer MessageBoxUnsavedEditsPrompt::ask(QWidget* parent, const QString& sourceName,
                                                             Occasion occasion) {
    const QMessageBox::StandardButton button =
        QMessageBox::warning(parent, QCoreApplication::applicationName(), UnsavedEditsQuestion(sourceName, occasion),
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (button) {
        case QMessageBox::Save:
            return Answer::Save;
        case QMessageBox::Discard:
            return Answer::Discard;
        // Escape and closing the box count as Cancel too, so nothing is lost without an explicit
        // Discard.
        default:
            return Answer::Cancel;
    }
}

}  // namespace gentrans
