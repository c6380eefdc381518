#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "model/ParameterTable.h"

class QWidget;

namespace gentrans {

class FileDialogs;
class StatusPanels;

// Where the value row came from (a built-in data set or a parameter file) and whether the user
// has edited it since; reading and saving parameter files. Failures are thrown for the window's
// message box.
class ParameterFileActions {
public:
    ParameterFileActions(QWidget& window, ParameterTable& table, StatusPanels& status,
                         const std::unique_ptr<FileDialogs>& dialogs, std::function<void()> sourceChanged);

    // The data set of ComboBox3's item, named by the item's text.
    void loadDataSet(int item, const QString& name);
    // "Read Data from File": false when the dialog was cancelled.
    bool read();
    // A parameter file named without a dialog (dropped on the window).
    void readFile(const QString& path);
    // "Save Data to File": false when the dialog was cancelled.
    bool save();

    // The user changed a cell of the value row.
    void markEdited();
    bool hasUnsavedEdits() const { return edited_; }
    // Puts back a source and its edited mark (undo and redo).
    void setSourceState(const QString& name, bool edited);
    // The file's name or the data set's, for the title.
    QString sourceName() const { return sourceName_; }
    // The file a failed read was reading, for the message's second line.
    QString fileBeingRead() const { return fileBeingRead_; }

private:
    void setSource(const QString& name);

    QWidget& window_;
    ParameterTable& table_;
    StatusPanels& status_;
    const std::unique_ptr<FileDialogs>& dialogs_;
    std::function<void()> sourceChanged_;
    QString sourceName_;
    QString fileBeingRead_;
    bool edited_ = false;
};

}  // namespace gentrans
