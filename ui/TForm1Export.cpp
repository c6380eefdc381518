// Taking results elsewhere: chart pictures (metafile export, context menus) and the kept runs.
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>

#include "core/AtomicFile.h"
#include "ui/ChartContextMenu.h"
#include "ui/ChartExport.h"
#include "ui/TForm1.h"
#include "ui/chart/ChartPicture.h"
#include "ui_TForm1.h"

namespace gentrans {

namespace {

// The widget supplies the size shown on screen, the closure paints the chart at whatever width and
// height it is given, so one description serves files, metafiles and the clipboard.
struct ChartView {
    QWidget* widget;
    ChartDrawing draw;
};

// Only 1 selects Chart1; any other number gives Chart2. The closures hold a bare pointer to the
// chart, so a view must be used while the window's widgets still exist.
ChartView chartView(Ui::TForm1& ui, int chart)
{
    if (chart == 1)
        return {ui.Chart1, [c = ui.Chart1](QPainter& painter, int w, int h) { c->renderTo(painter, w, h); }};
    return {ui.Chart2, [c = ui.Chart2](QPainter& painter, int w, int h) { c->renderTo(painter, w, h); }};
}

}  // namespace

void TForm1::createChartMenus()
{
    chart1Menu_ = new ChartContextMenu(ui_->Chart1, true);
    chart2Menu_ = new ChartContextMenu(ui_->Chart2, false);
    connect(chart1Menu_->savePicture(), &QAction::triggered, this, &TForm1::Chart1SavePictureClick);
    connect(chart1Menu_->copyPicture(), &QAction::triggered, this, &TForm1::Chart1CopyPictureClick);
    connect(chart1Menu_->saveResults(), &QAction::triggered, this, &TForm1::SaveResultsClick);
    connect(chart1Menu_->copyResults(), &QAction::triggered, this, &TForm1::CopyResultsClick);
    connect(chart2Menu_->savePicture(), &QAction::triggered, this, &TForm1::Chart2SavePictureClick);
    connect(chart2Menu_->copyPicture(), &QAction::triggered, this, &TForm1::Chart2CopyPictureClick);
    // The kept runs come and go with calculations, so the result entries are brought up to date
    // each time the menu is about to open. The call after the connection sets the state until
    // then.
    connect(chart1Menu_, &ChartContextMenu::aboutToShow, this,
            [this] { chart1Menu_->setResultsAvailable(!keptRuns_.empty()); });
    chart1Menu_->setResultsAvailable(false);
}

// The numbers cross over: Button1 exports Chart2 and Button2 exports Chart1.
void TForm1::Button1Click()
{
    exportChart(2);
}

void TForm1::Button2Click()
{
    exportChart(1);
}

void TForm1::exportChart(int chart)
{
    runHandler([this, chart] {
        // No path means no file was chosen, and the handler ends before anything is drawn.
        const std::optional<QString> path = fileDialogs_->getSavePictureFileName(this);
        if (!path)
            return;
        const ChartView view = chartView(*ui_, chart);
        // The metafile takes the widget's own size, while saved and copied pictures pass that size
        // through ExportPictureSize first.
        ExportChartMetafile(view.draw, view.widget->size(), *path);
    });
}

void TForm1::saveChartPicture(int chart)
{
    runHandler([this, chart] {
        const std::optional<QString> path = fileDialogs_->getSaveChartPictureFileName(this);
        if (!path)
            return;
        const ChartView view = chartView(*ui_, chart);
        const QSize size = ExportPictureSize(view.widget->size());
        SaveChartPicture(view.draw, size.width(), size.height(), *path);
    });
}

void TForm1::copyChartPicture(int chart)
{
    runHandler([this, chart] {
        const ChartView view = chartView(*ui_, chart);
        const QSize size = ExportPictureSize(view.widget->size());
        QGuiApplication::clipboard()->setImage(RenderChartImage(view.draw, size.width(), size.height()));
    });
}

void TForm1::SaveResultsClick()
{
    runHandler([this] {
        // Tested before the dialog opens, so without kept runs nobody is asked for a file name and
        // no empty file is written.
        if (keptRuns_.empty())
            return;
        const std::optional<QString> path = fileDialogs_->getSaveCsvFileName(this);
        // encodeName turns the path into the 8-bit form the file system expects; a plain
        // toStdString on the path would always give UTF-8.
        if (path)
            WriteFileAtomically(QFile::encodeName(*path).toStdString(), keptRuns_.csvText());
    });
}

void TForm1::CopyResultsClick()
{
    runHandler([this] {
        if (!keptRuns_.empty())
            QGuiApplication::clipboard()->setText(QString::fromStdString(keptRuns_.tabSeparatedText()));
    });
}

}  // namespace gentrans
