#include "ui/ChartExportActions.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "core/AtomicFile.h"
#include "ui/ChartExport.h"
#include "ui/FileDialogs.h"
#include "ui/KeptRuns.h"
#include "ui/chart/ChartPicture.h"
#include "ui/chart/ChartSizes.h"
#include "ui_TForm1.h"

namespace gentrans {

namespace {

struct ChartView {
    QWidget* widget;
    ChartDrawing draw;
};

ChartView chartView(Ui::TForm1& ui, int chart)
{
    if (chart == 1)
        return {ui.Chart1, [c = ui.Chart1](QPainter& painter, int w, int h) { c->renderTo(painter, w, h); }};
    return {ui.Chart2, [c = ui.Chart2](QPainter& painter, int w, int h) { c->renderTo(painter, w, h); }};
}

}  // namespace

ChartExportActions::ChartExportActions(QWidget& window, Ui::TForm1& ui, const std::unique_ptr<FileDialogs>& dialogs,
                                       const KeptRuns& keptRuns)
    : window_(window), ui_(ui), dialogs_(dialogs), keptRuns_(keptRuns)
{
}

void ChartExportActions::exportMetafile(int chart)
{
    const std::optional<QString> path = dialogs_->getSavePictureFileName(&window_);
    if (!path)
        return;
    const ChartView view = chartView(ui_, chart);
    ExportChartMetafile(view.draw, view.widget->size(), *path);
}

void ChartExportActions::savePicture(int chart)
{
    const std::optional<QString> path = dialogs_->getSaveChartPictureFileName(&window_);
    if (!path)
        return;
    const ChartView view = chartView(ui_, chart);
    const QSize size = ExportPictureSize(view.widget->size());
    SaveChartPicture(view.draw, size.width(), size.height(), *path);
}

void ChartExportActions::copyPicture(int chart)
{
    const ChartView view = chartView(ui_, chart);
    const QSize size = ExportPictureSize(view.widget->size());
    QGuiApplication::clipboard()->setImage(RenderChartImage(view.draw, size.width(), size.height()));
}

void ChartExportActions::saveResults()
{
    if (keptRuns_.empty())
        return;
    const std::optional<QString> path = dialogs_->getSaveCsvFileName(&window_);
    if (path)
        WriteFileAtomically(QFile::encodeName(*path).toStdString(), keptRuns_.csvText());
}

void ChartExportActions::copyResults()
{
    if (!keptRuns_.empty())
        QGuiApplication::clipboard()->setText(QString::fromStdString(keptRuns_.tabSeparatedText()));
}

}  // namespace gentrans
