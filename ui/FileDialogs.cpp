#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace gentrans {

namespace {

std::optional<QString> runDialog(QWidget* parent, QFileDialog::AcceptMode mode, QString& lastName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.txt"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (!lastName.isEmpty())
        dialog.selectFile(lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    lastName = dialog.selectedFiles().constFirst();
    return lastName;
}

}  // namespace

std::optional<QString> QtFileDialogs::getSaveFileName(QWidget* parent)
{
    return runDialog(parent, QFileDialog::AcceptSave, saveName_);
}

std::optional<QString> QtFileDialogs::getOpenFileName(QWidget* parent)
{
    return runDialog(parent, QFileDialog::AcceptOpen, openName_);
}

}  // namespace gentrans
