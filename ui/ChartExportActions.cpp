/*
 * Carries out the window's save and copy commands for its two charts and for the kept results.
 * Picture commands turn the chart number into a widget and a drawing function, derive the export
 * size from the widget's size and draw anew at that size; result commands take ready text from the
 * kept runs. Saving asks for a file name before it draws or writes, and stops when none is given.
 */
#include "ui/ChartExportActions.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "charts/ChartPicture.h"
#include "charts/ChartSizes.h"
#include "charts/InductanceChart.h"
#include "charts/ResultChart.h"
#include "core/AtomicFile.h"
#include "ui/ChartExport.h"
#include "ui/FileDialogs.h"
#include "ui/KeptRuns.h"

namespace gentrans {

namespace {

struct ChartView {
    QWidget* widget;
    ChartDrawing draw;
};

ChartView chartView(ResultChart& results, InductanceChart& inductances, int chart) {
    // Chart 1 is the results chart; any other number gives the inductances. The function holds a
    // pointer to the chart, so it must be used while that chart exists.
    if (chart == 1) return {&results, [c = &results](QPainter& painter, int w, int h) { c->renderTo(painter, w, h); }};
    return {&inductances, [c = &inductances](QPainter& painter, int w, int h) { c->renderTo(painter, w, h); }};
}

}  // namespace

// dialogs_ refers to the owner's unique_ptr, not to the object in it, so dialogs exchanged later
// are the ones used.
ChartExportActions::ChartExportActions(QWidget& window, ResultChart& results, InductanceChart& inductances,
                                       const std::unique_ptr<FileDialogs>& dialogs, const KeptRuns& keptRuns)
    : window_(window), results_(results), inductances_(inductances), dialogs_(dialogs), keptRuns_(keptRuns) {}

void ChartExportActions::exportMetafile(int chart) {
    const std::optional<QString> path = dialogs_->getSavePictureFileName(&window_);
    if (!path) return;
    const ChartView view = chartView(results_, inductances_, chart);
    ExportChartMetafile(view.draw, view.widget->size(), *path);
}

void ChartExportActions::savePicture(int chart) {
    const std::optional<QString> path = dialogs_->getSaveChartPictureFileName(&window_);
    if (!path) return;
    const ChartView view = chartView(results_, inductances_, chart);
    const QSize size = ExportPictureSize(view.widget->size());
    SaveChartPicture(view.draw, size.width(), size.height(), *path);
}

void ChartExportActions::copyPicture(int chart) {
    const ChartView view = chartView(results_, inductances_, chart);
    const QSize size = ExportPictureSize(view.widget->size());
    QGuiApplication::clipboard()->setImage(RenderChartImage(view.draw, size.width(), size.height()));
}

void ChartExportActions::saveResults() {
    if (keptRuns_.empty()) return;
    const std::optional<QString> path = dialogs_->getSaveCsvFileName(&window_);
    if (path) WriteFileAtomically(QFile::encodeName(*path).toStdString(), keptRuns_.csvText());
}

void ChartExportActions::copyResults() {
    // With no runs the clipboard keeps what it held.
    if (!keptRuns_.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(keptRuns_.tabSeparatedText()));
}

}  // namespace gentrans
