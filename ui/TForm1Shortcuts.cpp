// The main window's keyboard shortcuts (undo and redo among them), the charts' context menus and
// parameter files dropped on the window.
#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QShortcut>
#include <QUndoStack>

#include "ui/CalculationView.h"
#include "ui/ChartContextMenu.h"
#include "ui/ParameterHistory.h"
#include "ui/TForm1.h"
#include "ui_TForm1.h"

namespace gentrans {

namespace {

// The local path of a drop that is one parameter file, or an empty text.
QString droppedParameterFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    return path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? path : QString();
}

}  // namespace

void TForm1::createShortcuts() {
    const struct {
        QKeySequence keys;
        QPushButton* button;
        void (TForm1::*handler)();
    } bindings[] = {
        {QKeySequence(Qt::Key_F5), ui_->Calc, &TForm1::CalcClick},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ui_->Read_Parameters, &TForm1::Read_ParametersClick},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ui_->Save_Parameters, &TForm1::Save_ParametersClick},
    };
    for (const auto& binding : bindings) {
        auto* shortcut = new QShortcut(binding.keys, this);
        connect(shortcut, &QShortcut::activated, this, binding.handler);
        binding.button->setToolTip(binding.button->text() + QStringLiteral(" (") +
                                   binding.keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // The window's own actions: with no menu bar they act through their keys alone.
    QAction* undo = history_->stack().createUndoAction(this, QStringLiteral("Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = history_->stack().createRedoAction(this, QStringLiteral("Redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    setAcceptDrops(true);
}

void TForm1::createChartMenus() {
    chart1Menu_ = new ChartContextMenu(ui_->Chart1, true);
    chart2Menu_ = new ChartContextMenu(ui_->Chart2, false);
    connect(chart1Menu_->savePicture(), &QAction::triggered, this, &TForm1::Chart1SavePictureClick);
    connect(chart1Menu_->copyPicture(), &QAction::triggered, this, &TForm1::Chart1CopyPictureClick);
    connect(chart1Menu_->saveResults(), &QAction::triggered, this, &TForm1::SaveResultsClick);
    connect(chart1Menu_->copyResults(), &QAction::triggered, this, &TForm1::CopyResultsClick);
    connect(chart2Menu_->savePicture(), &QAction::triggered, this, &TForm1::Chart2SavePictureClick);
    connect(chart2Menu_->copyPicture(), &QAction::triggered, this, &TForm1::Chart2CopyPictureClick);
    connect(chart1Menu_, &ChartContextMenu::aboutToShow, this,
            [this] { chart1Menu_->setResultsAvailable(!calculation_->keptRuns().empty()); });
    chart1Menu_->setResultsAvailable(false);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedParameterFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedParameterFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = droppedParameterFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Read once the drop is over, so a message box does not hold the dragging program.
    QMetaObject::invokeMethod(
        this, [this, path] { FileDropped(path); }, Qt::QueuedConnection);
}

}  // namespace gentrans
