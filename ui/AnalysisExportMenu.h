#pragma once

#include <functional>
#include <memory>

#include <QString>

class QCustomPlot;
class QTableWidget;

namespace gentrans {

class FileDialogs;

// Runs a menu command; the window turns its failure into the message box.
using MenuCommandRunner = std::function<void(const std::function<void()>&)>;

// A table as text: the header row (where the table has headers, with the row headers as the
// first column) and every row, fields separated by separator; a field holding the separator,
// a quote or a line break is quoted as CSV does.
QString TableText(const QTableWidget& table, QChar separator);

// Gives an analysis table a context menu: copy it (tab-separated, for spreadsheets) or save it
// as CSV. The file is written whole or not at all.
void AddTableMenu(QTableWidget& table, const std::unique_ptr<FileDialogs>& dialogs, MenuCommandRunner run);
// Gives an analysis plot a context menu: copy it as a picture or save it as PNG, SVG, PDF or
// a metafile, at its size on screen.
void AddPlotMenu(QCustomPlot& plot, const std::unique_ptr<FileDialogs>& dialogs, MenuCommandRunner run);

}  // namespace gentrans
