/*
 * Keeps the name and the edited mark of the value row's source in step with loads, reads, saves
 * and edits, and calls sourceChanged_ when they change. Loading, reading and saving end in
 * setSource, which clears the mark; markEdited sets it, and setSourceState puts back both. An
 * exception from the read or the write leaves before setSource, so name and mark stay as they
 * were.
 */
#include "ui/ParameterFileActions.h"

#include <QFile>
#include <QFileInfo>

#include "model/DataSets.h"
#include "model/ParameterFile.h"
#include "ui/FileDialogs.h"
#include "ui/StatusPanels.h"

namespace gentrans {

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

ParameterFileActions::ParameterFileActions(QWidget& window, ParameterTable& table, StatusPanels& status,
                                           const std::unique_ptr<FileDialogs>& dialogs,
                                           std::function<void()> sourceChanged)
    : window_(window), table_(table), status_(status), dialogs_(dialogs), sourceChanged_(std::move(sourceChanged)) {}

void ParameterFileActions::loadDataSet(int item, const QString& name) {
    LoadDataSet(table_, item + 1);  // item 0 is data set 1
    setSource(name);
}

bool ParameterFileActions::read() {
    const std::optional<QString> chosen = dialogs_->getOpenFileName(&window_);
    if (!chosen) return false;
    readFile(*chosen);
    return true;
}

void ParameterFileActions::readFile(const QString& chosen) {
    const QString path = QFileInfo(chosen).absoluteFilePath();
    // Set before the read, so that the name is there for the error message when ReadParameterFile
    // throws.
    fileBeingRead_ = QFileInfo(path).fileName();
    // The status names the file only once it has been read: a failed read changed nothing.
    ReadParameterFile(table_, localPath(path));
    status_.setText(2, QStringLiteral("data from file: ") + path);
    setSource(fileBeingRead_);
}

bool ParameterFileActions::save() {
    const std::optional<QString> path = dialogs_->getSaveFileName(&window_);
    if (!path) return false;
    WriteParameterFile(table_, localPath(*path));
    setSource(QFileInfo(*path).fileName());
    return true;
}

void ParameterFileActions::markEdited() {
    // Only the edit that turns the mark on reaches the callback; later ones return here.
    if (edited_) return;
    edited_ = true;
    sourceChanged_();
}

void ParameterFileActions::setSourceState(const QString& name, bool edited) {
    sourceName_ = name;
    edited_ = edited;
    sourceChanged_();
}

void ParameterFileActions::setSource(const QString& name) {
    sourceName_ = name;
    edited_ = false;
    sourceChanged_();
}

}  // namespace gentrans
