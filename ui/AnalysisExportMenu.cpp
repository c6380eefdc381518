/*
 * Turns table widgets into separated text and gives tables and plots context menus that copy or
 * save them. A menu is built anew for each request, and its actions read the widget only when
 * chosen, so the output follows its contents and size at that moment. Saving runs wholly inside
 * the caller's runner, file dialog included, while copying bypasses it. The handlers hold the
 * dialogs pointer by reference, so that pointer must outlive the widget's connections.
 */
#include "ui/AnalysisExportMenu.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

#include "charts/ChartPicture.h"
#include "charts/ChartRender.h"
#include "core/AtomicFile.h"
#include "ui/FileDialogs.h"

namespace gentrans {

namespace {

// Inner quotes are doubled before the outer pair goes on, or the outer ones would be doubled too.
// With ';' as separator, a;b becomes "a;b" and 5" becomes "5""", while 1,5 stays bare.
QString field(const QString& text, QChar separator) {
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))) return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A section never given a header item has none to ask; its caption is then empty, not the number
// the view paints there.
QString headerText(const QTableWidget& table, Qt::Orientation orientation, int section) {
    const QTableWidgetItem* item =
        orientation == Qt::Horizontal ? table.horizontalHeaderItem(section) : table.verticalHeaderItem(section);
    return item != nullptr ? item->text() : QString();
}

}  // namespace

QString TableText(const QTableWidget& table, QChar separator) {
    // Hidden or not is asked of the header itself: a table on a page not shown is not visible.
    const bool rowHeaders = !table.verticalHeader()->isHidden();
    QStringList lines;
    QStringList header;
    // An empty corner field above the row headers keeps each caption over its column: two columns
    // make three fields per line.
    if (rowHeaders) header << QString();
    for (int c = 0; c < table.columnCount(); ++c) header << field(headerText(table, Qt::Horizontal, c), separator);
    if (!table.horizontalHeader()->isHidden()) lines << header.join(separator);
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList fields;
        if (rowHeaders) fields << field(headerText(table, Qt::Vertical, r), separator);
        for (int c = 0; c < table.columnCount(); ++c) {
            // A cell never filled has no item; its empty field keeps the later ones in their
            // columns.
            const QTableWidgetItem* item = table.item(r, c);
            fields << field(item != nullptr ? item->text() : QString(), separator);
        }
        lines << fields.join(separator);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void AddTableMenu(QTableWidget& table, const std::unique_ptr<FileDialogs>& dialogs, MenuCommandRunner run) {
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    // The table as context object ends the connection when it is destroyed, so the captured
    // reference cannot dangle here.
    QObject::connect(&table, &QWidget::customContextMenuRequested, &table, [&table, &dialogs, run](const QPoint& at) {
        QMenu menu(&table);
        // The decimal comma of the numbers leaves the semicolon as the CSV separator.
        menu.addAction(QStringLiteral("Copy table"), &table,
                       [&table] { QApplication::clipboard()->setText(TableText(table, QLatin1Char('\t'))); });
        menu.addAction(QStringLiteral("Save table as CSV ..."), &table, [&table, &dialogs, run] {
            run([&table, &dialogs] {
                const std::optional<QString> path = dialogs->getSaveCsvFileName(&table);
                if (path)
                    WriteFileAtomically(QFile::encodeName(*path).toStdString(),
                                        TableText(table, QLatin1Char(';')).toUtf8().toStdString());
            });
        });
        // The position comes in viewport coordinates, which differ from the table's own by its
        // headers. exec returns only once the menu has closed, so the local menu outlives its use.
        menu.exec(table.viewport()->mapToGlobal(at));
    });
}

void AddPlotMenu(QCustomPlot& plot, const std::unique_ptr<FileDialogs>& dialogs, MenuCommandRunner run) {
    const ChartDrawing draw = [&plot](QPainter& painter, int width, int height) {
        renderChart(plot, painter, width, height);
    };
    plot.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&plot, &QWidget::customContextMenuRequested, &plot,
                     [&plot, &dialogs, run, draw](const QPoint& at) {
                         QMenu menu(&plot);
                         menu.addAction(QStringLiteral("Copy picture"), &plot, [&plot, draw] {
                             QApplication::clipboard()->setImage(RenderChartImage(draw, plot.width(), plot.height()));
                         });
                         menu.addAction(QStringLiteral("Save picture as ..."), &plot, [&plot, &dialogs, run, draw] {
                             run([&plot, &dialogs, draw] {
                                 const std::optional<QString> path = dialogs->getSaveChartPictureFileName(&plot);
                                 // A dismissed dialog gives no path, and nothing is written.
                                 if (path) SaveChartPicture(draw, plot.width(), plot.height(), *path);
                             });
                         });
                         menu.exec(plot.mapToGlobal(at));
                     });
}

}  // namespace gentrans
