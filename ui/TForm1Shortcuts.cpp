// The main window's keyboard shortcuts and menus (undo and redo, help), the charts' context menus
// and parameter files dropped on the window.
#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QUndoStack>

#include "core/Version.h"
#include "ui/CalculationView.h"
#include "ui/ChartContextMenu.h"
#include "ui/ParameterHistory.h"
#include "ui/TForm1.h"
#include "ui_TForm1.h"

namespace gentrans {

namespace {

// The local path of a drop that is one parameter file, or an empty text.
QString droppedParameterFile(const QMimeData* data) {
    // Exactly one URL is accepted, so dropping two files gives an empty text, as does a web link.
    // The count is checked before constFirst, which needs a list that is not empty. The ending is
    // compared without regard to case, so "MACHINE.TXT" passes.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    return path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? path : QString();
}

}  // namespace

// Meant to run once, when the controls and the history already exist: a second call would add the
// keys, the menus and the extra window height again.
void TForm1::createShortcuts() {
    // Each row ties a key to the button it stands for and to the slot that button's command uses,
    // so key and tooltip cannot drift apart. A further shortcut needs only another row, provided
    // its slot takes no arguments.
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
        // The window owns the shortcut. With the default context the key works while the window is
        // active, whichever control has the focus.
        auto* shortcut = new QShortcut(binding.keys, this);
        connect(shortcut, &QShortcut::activated, this, binding.handler);
        // Adds the key to the button's label as the platform writes it: a button labelled
        // "Calculate" gets "Calculate (F5)".
        binding.button->setToolTip(binding.button->text() + QStringLiteral(" (") +
                                   binding.keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // Undo and redo name the change they take back ("Undo Load data set 1") in the Edit menu.
    QAction* undo = history_->stack().createUndoAction(this, QStringLiteral("Undo"));
    // The undo stack enables and disables both actions by itself, as there is something to undo or
    // redo, so nothing here has to keep them up to date. The object names let findChild locate
    // them.
    undo->setObjectName(QStringLiteral("UndoAction"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = history_->stack().createRedoAction(this, QStringLiteral("Redo"));
    redo->setObjectName(QStringLiteral("RedoAction"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Added to the window as well as to the Edit menu, so the keys do not depend on the menu.
    for (QAction* action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* shortHelp = help->addAction(QStringLiteral("Short help"), this, &TForm1::showShortHelp);
    shortHelp->setObjectName(QStringLiteral("ShortHelpAction"));
    shortHelp->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* about = help->addAction(QStringLiteral("About gentrans"), this, &TForm1::showAbout);
    about->setObjectName(QStringLiteral("AboutAction"));
    // The menu bar takes its height from above the surface, which keeps its stored size.
    resize(width(), height() + menuBar()->sizeHint().height());
    // Without this Qt delivers no drag or drop events, and the three event handlers below would
    // never be called.
    setAcceptDrops(true);
}

// The keys named in the text are written out by hand and have to be changed along with
// createShortcuts. The text passes through no arg() call, so its percent signs stay as they are.
void TForm1::showShortHelp() {
    showNote(
        QStringLiteral("HelpNote"), QStringLiteral("gentrans \u2013 short help"),
        QStringLiteral("<p>Choose a data set or read a parameter file (Ctrl+O), edit the values in the table "
                       "(a decimal comma; a cell the model cannot read turns red and says why), choose the problem "
                       "type, the step and the time of work, then <b>Calculate</b> (F5). A run goes on in the "
                       "background: the status bar shows its progress and a Cancel button.</p>"
                       "<p>\u201cchoose parameter number\u201d repeats the run with that parameter changed by "
                       "\u2212x %, 0 % and +x %. The pages below the table hold the inductance matrices, the "
                       "saturation curves, the operating point and modes, disturbances, the comparison with "
                       "recordings and the test bench.</p>"
                       "<p>Ctrl+Z undoes a change of the values (Edit menu), Ctrl+S saves them. A right click on a "
                       "chart saves or copies it and its results. The user guide, "
                       "/usr/share/doc/gentrans/user-guide.md, tells the rest.</p>"));
}

void TForm1::showAbout() {
    showNote(QStringLiteral("AboutNote"), QStringLiteral("About gentrans"),
             QStringLiteral("<p><b>gentrans %1</b></p><p>Transients of an RLC circuit and a synchronous generator: "
                            "the window, the batch runner gentrans-cli and the Python module gentrans.</p>")
                 .arg(QString::fromLatin1(ProgramVersion)));
}

// Not modal: the window goes on while the note is open.
void TForm1::showNote(const QString& objectName, const QString& title, const QString& text) {
    // The window is the parent, so an open note goes when the window does; otherwise
    // WA_DeleteOnClose frees it on closing. Nothing keeps the pointer. Each call makes a new note,
    // so pressing F1 twice shows two.
    auto* note = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Close, this);
    note->setObjectName(objectName);
    note->setTextFormat(Qt::RichText);
    note->setAttribute(Qt::WA_DeleteOnClose);
    // Has to come before show(), as a change of modality has no effect on a window that is already
    // visible.
    note->setModal(false);
    note->show();
}

void TForm1::createChartMenus() {
    // Only the first chart's menu has its result actions connected below; the second offers
    // picture actions alone.
    chart1Menu_ = new ChartContextMenu(ui_->Chart1, true);
    chart2Menu_ = new ChartContextMenu(ui_->Chart2, false);
    connect(chart1Menu_->savePicture(), &QAction::triggered, this, &TForm1::Chart1SavePictureClick);
    connect(chart1Menu_->copyPicture(), &QAction::triggered, this, &TForm1::Chart1CopyPictureClick);
    connect(chart1Menu_->saveResults(), &QAction::triggered, this, &TForm1::SaveResultsClick);
    connect(chart1Menu_->copyResults(), &QAction::triggered, this, &TForm1::CopyResultsClick);
    connect(chart2Menu_->savePicture(), &QAction::triggered, this, &TForm1::Chart2SavePictureClick);
    connect(chart2Menu_->copyPicture(), &QAction::triggered, this, &TForm1::Chart2CopyPictureClick);
    // Whether there are results to save or copy is asked each time the menu opens, so a
    // calculation need not tell the menu. Until the first opening the call below keeps the entries
    // unavailable.
    connect(chart1Menu_, &ChartContextMenu::aboutToShow, this,
            [this] { chart1Menu_->setResultsAvailable(!calculation_->keptRuns().empty()); });
    chart1Menu_->setResultsAvailable(false);
}

// A drag that is not accepted here is refused, so the pointer already shows that other content
// cannot be dropped.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedParameterFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Move events are answered one by one, so the test from dragEnterEvent is repeated to keep the
// answer the same over the whole window.
void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedParameterFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    // Taken out now, because the mime data belongs to the drag and may be gone when the queued
    // call runs. That closure carries its own copy of the path, and with the window as its context
    // it is dropped if the window is destroyed first.
    const QString path = droppedParameterFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Read once the drop is over, so a message box does not hold the dragging program.
    QMetaObject::invokeMethod(
        this, [this, path] { FileDropped(path); }, Qt::QueuedConnection);
}

}  // namespace gentrans
