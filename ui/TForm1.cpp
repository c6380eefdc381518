#include "ui/TForm1.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QUndoStack>

#include "charts/CommaLocale.h"
#include "charts/ResultChart.h"
#include "core/Error.h"
#include "ui/AnalysisPages.h"
#include "ui/BackgroundWork.h"
#include "ui/CalculationView.h"
#include "ui/ChartExportActions.h"
#include "ui/DisturbancePanel.h"
#include "ui/ElidingCellDelegate.h"
#include "ui/FailurePlace.h"
#include "ui/GrowingLayout.h"
#include "ui/ParameterFileActions.h"
#include "ui/ParameterHistory.h"
#include "ui/ParameterTableModel.h"
#include "ui/ScreenFit.h"
#include "ui/StatusPanels.h"
#include "ui/TestBenchPage.h"
#include "ui_TForm1.h"

// Resources of a static library must be registered by name, at global scope.
static void initGentransResources() { Q_INIT_RESOURCE(gentrans); }

namespace gentrans {

namespace {

constexpr int DataHeightWithoutCheckRow = 73;
constexpr int DataHeightWithCheckRow = 97;
// Where the grid ends at its stored place; the controls below start lower.
constexpr int DataStoredBottom = 16 + DataHeightWithoutCheckRow;
constexpr int StatusBarHeight = 25;
const QString GeometryKey = QStringLiteral("window/geometry");

}  // namespace

TForm1::TForm1(SimulationState& state, ParameterTable& table, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      table_(table),
      ui_(std::make_unique<Ui::TForm1>()),
      fileDialogs_(std::make_unique<QtFileDialogs>()),
      messageDisplay_(std::make_unique<MessageBoxDisplay>()),
      unsavedEditsPrompt_(std::make_unique<MessageBoxUnsavedEditsPrompt>()) {
    initGentransResources();
    ui_->setupUi(this);
    status_ = std::make_unique<StatusPanels>(*ui_->StatusBar1);
    makeSurfaceGrow();
    createValueDisplays();

    table_.writeGeneratorHeaders();
    dataModel_ = new ParameterTableModel(table_, this);
    ui_->Data->setModel(dataModel_);
    ui_->Data->setItemDelegate(new ElidingCellDelegate(ui_->Data));
    ui_->Data->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    Ui::TForm1& ui = *ui_;
    calculation_ = std::make_unique<CalculationView>(
        CalculationControls{ui.RG1_0, ui.RG1_2, ui.ComboBox2, ui.Nonlin_dq_the_same, ui.skok, ui.duration, ui.interval,
                            ui.CSpinEdit1, ui.TrackBar1, ui.Edit1, ui.GroupBox1, ui.Both_curves, ui.Chart1, ui.Calc,
                            ui.StatusBar1},
        state_, table_, *status_);
    parameterFiles_ =
        std::make_unique<ParameterFileActions>(*this, table_, *status_, fileDialogs_, [this] { updateTitle(); });
    history_ = std::make_unique<ParameterHistory>(
        table_,
        [this](QString& name, bool& edited) {
            name = parameterFiles_->sourceName();
            edited = parameterFiles_->hasUnsavedEdits();
        },
        [this](const QString& name, bool edited) { parameterFiles_->setSourceState(name, edited); },
        [this] { refreshDataGrid(); });
    chartExport_ =
        std::make_unique<ChartExportActions>(*this, *ui.Chart1, *ui.Chart2, fileDialogs_, calculation_->keptRuns());

    // Connected only now, so the stored checks and positions of the layout run no handler.
    connectHandlers();
    createShortcuts();
    createChartMenus();
    analysisPages_ = std::make_unique<AnalysisPages>(
        *ui_->PageControl1, *ui_->Chart1, state_, table_, calculation_->keptRuns(), fileDialogs_,
        [this] {
            RunSettings settings = calculation_->readRunSettings();
            disturbance_->applyOptions(settings);
            return settings;
        },
        [this](const std::function<void()>& body) { runHandler(body); });
    disturbance_ = new DisturbancePanel(
        *ui_->PageControl1, *ui_->Chart1, table_,
        [this] {
            RunSettings settings = calculation_->readRunSettings();
            disturbance_->applyOptions(settings);
            analysisPages_->applyStart(settings);
            return settings;
        },
        [this](const std::function<void()>& body) { runHandler(body); });
    AddTestBenchPage(*ui_->PageControl1,
                     {table_,
                      [this] {
                          RunSettings settings = calculation_->readRunSettings();
                          disturbance_->applyOptions(settings);
                          return settings;
                      },
                      [this](const std::function<void()>& body) { runHandler(body); }, fileDialogs_,
                      [this](const QString& text, const std::function<void()>& write) { writeValues(text, write); }});
    calculation_->setHooks(
        [this](RunSettings& settings) {
            disturbance_->applyTo(settings);
            analysisPages_->applyStart(settings);
        },
        [this](const KeptRuns& runs) {
            analysisPages_->runFinished(runs);
            disturbance_->runFinished(runs);
        });
    // Every change of the value row (edits, loads, undo and redo) passes the history.
    connect(&history_->stack(), &QUndoStack::indexChanged, this, [this] { analysisPages_->parametersChanged(); });
    updateTitle();
}

TForm1::~TForm1() {
    // The history's stack is cleared as it dies, after the pages its signal reaches are gone.
    if (history_) disconnect(&history_->stack(), nullptr, this, nullptr);
}

void TForm1::setFileDialogs(std::unique_ptr<FileDialogs> dialogs) { fileDialogs_ = std::move(dialogs); }

void TForm1::setMessageDisplay(std::unique_ptr<MessageDisplay> display) { messageDisplay_ = std::move(display); }

void TForm1::setUnsavedEditsPrompt(std::unique_ptr<UnsavedEditsPrompt> prompt) {
    unsavedEditsPrompt_ = std::move(prompt);
}

void TForm1::restorePlacement() {
    const QByteArray geometry = QSettings().value(GeometryKey).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    fitToScreen();
}

bool TForm1::frameKnown() const { return frameGeometry() != geometry(); }

void TForm1::fitToScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr || isMaximized() || isFullScreen()) return;
    // Until the window manager has framed the window its frame is not known: the fit is then
    // made again once it is (fitOnceFramed).
    const QMargins frame =
        !frameKnown()
            ? QMargins(0, 0, 0, 0)
            : QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QRect fitted = FittedClientRect(geometry(), frame, screen->availableGeometry());
    if (fitted != geometry()) setGeometry(fitted);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    fitToScreen();
    if (frameKnown() || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    // The window manager adds its frame after the window is mapped, and says so in no event of
    // its own: the frame is looked for a few times a second for a while.
    if (framePoll_ == nullptr) {
        framePoll_ = new QTimer(this);
        framePoll_->setInterval(50);
        connect(framePoll_, &QTimer::timeout, this, &TForm1::fitOnceFramed);
    }
    framePolls_ = 0;
    framePoll_->start();
}

void TForm1::fitOnceFramed() {
    constexpr int MostPolls = 100;
    if (!frameKnown() && ++framePolls_ < MostPolls) return;
    framePoll_->stop();
    fitToScreen();
}

QUndoStack& TForm1::parameterHistory() { return history_->stack(); }

void TForm1::writeValues(const QString& text, const std::function<void()>& write) {
    runHandler(
        [this, &text, &write] {
            commitPendingEdit();
            history_->record(text, [this, &write] {
                write();
                parameterFiles_->markEdited();
            });
        },
        true, FailureSource::ValueRow);
}

void TForm1::showRunAdvice(const QString& advice) { ui_->Chart1->setNote(advice); }

QString TForm1::statusPanelText(int panel) const { return status_->text(panel); }

// The controls keep their stored places at the stored size; a larger window gives its room to
// the grid and the charts, a smaller one scrolls the whole surface.
void TForm1::makeSurfaceGrow() {
    QWidget* surface = takeCentralWidget();
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SurfaceScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(surface);
    setCentralWidget(scroll_);

    Ui::TForm1& ui = *ui_;
    layout_ = new GrowingLayout(*surface, QSize(StoredClientSize.width(), StoredClientSize.height() - StatusBarHeight));
    using L = GrowingLayout;
    layout_->add(ui.Data, L::GrowsWide);
    // One pixel shorter than stored, so the bar ends where the pages begin instead of on them.
    ui.TrackBar1->resize(ui.TrackBar1->width(), ui.PageControl1->y() - ui.TrackBar1->y());
    for (QWidget* control : {static_cast<QWidget*>(ui.CheckBox1), static_cast<QWidget*>(ui.interval),
                             static_cast<QWidget*>(ui.CSpinEdit1), static_cast<QWidget*>(ui.ParameterName)})
        layout_->add(control, L::Stays);
    layout_->add(ui.TrackBar1, L::GrowsWide);
    layout_->add(ui.BandValue, L::MovesRight);
    layout_->add(ui.Edit1, L::MovesRight);
    layout_->add(ui.PageControl1, L::GrowsWide | L::GrowsTall);
    layout_->add(ui.Chart1, L::GrowsWide | L::GrowsTall);
    for (QWidget* control :
         {static_cast<QWidget*>(ui.GroupBox1), static_cast<QWidget*>(ui.RG1),
          static_cast<QWidget*>(ui.Nonlin_dq_the_same), static_cast<QWidget*>(ui.Calc),
          static_cast<QWidget*>(ui.GroupBox2), static_cast<QWidget*>(ui.ComboBox2), static_cast<QWidget*>(ui.GroupBox3),
          static_cast<QWidget*>(ui.clear_charts), static_cast<QWidget*>(ui.Button2),
          static_cast<QWidget*>(ui.Show_Legend), static_cast<QWidget*>(ui.Button3), static_cast<QWidget*>(ui.Button1)})
        layout_->add(control, L::MovesRight);
    layout_->add(ui.Chart2, L::GrowsWide | L::GrowsTall);
    layout_->add(ui.Label5, L::MovesDown);
    layout_->add(ui.TrackBar2, L::MovesDown | L::GrowsWide);
    layout_->add(ui.duration, L::MovesDown | L::MovesRight);
    resize(StoredClientSize);
}

// The matrices' rows and columns are the circuits of their axis: stator first, then the rotor
// circuits in the table's order. The headers take their room from the grids' cells.
void TForm1::labelMatrixGrids() {
    const QStringList dAxis = {QStringLiteral("d"), QStringLiteral("f"), QStringLiteral("D1"), QStringLiteral("D2")};
    const QStringList qAxis = {QStringLiteral("q"), QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3")};
    const std::array<QTableWidget*, 4> grids = {ui_->SG1, ui_->SG2, ui_->SG3, ui_->SG4};
    for (std::size_t g = 0; g < grids.size(); ++g) {
        QTableWidget& grid = *grids[g];
        const QStringList& labels = g % 2 == 0 ? dAxis : qAxis;
        grid.setHorizontalHeaderLabels(labels);
        grid.setVerticalHeaderLabels(labels);
        grid.horizontalHeader()->setVisible(true);
        grid.verticalHeader()->setVisible(true);
        grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        const int headerHeight = grid.horizontalHeader()->sizeHint().height();
        grid.resize(grid.width(), grid.height() + headerHeight);
        const int cellWidth = (grid.width() - 2 * grid.frameWidth() - grid.verticalHeader()->sizeHint().width()) / 4;
        for (int c = 0; c < 4; ++c) grid.setColumnWidth(c, cellWidth);
    }
}

void TForm1::createValueDisplays() {
    labelMatrixGrids();
    ui_->duration->setLocale(CommaLocale());
    ui_->duration->setKeyboardTracking(false);
    // The data set's box is yellow in the stored layout; a box without an edit field shows
    // its button face.
    QPalette yellow = ui_->ComboBox3->palette();
    yellow.setColor(QPalette::Button, QColor(255, 255, 0));
    ui_->ComboBox3->setPalette(yellow);
}

void TForm1::connectHandlers() {
    Ui::TForm1& ui = *ui_;
    connect(ui.Calc, &QPushButton::clicked, this, &TForm1::CalcClick);
    connect(ui.ComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
    connect(ui.ComboBox3, &QComboBox::activated, this, &TForm1::ComboBox3Change);
    connect(ui.Save_Parameters, &QPushButton::clicked, this, &TForm1::Save_ParametersClick);
    connect(ui.Read_Parameters, &QPushButton::clicked, this, &TForm1::Read_ParametersClick);
    connect(ui.CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(ui.Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui.clear_charts, &QPushButton::clicked, this, &TForm1::clear_chartsClick);
    connect(ui.Show_Legend, &QCheckBox::toggled, this, &TForm1::Show_LegendClick);
    connect(ui.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    const std::array<void (TForm1::*)(), ResultColumnCount> boxHandlers = {
        &TForm1::CB0Click,  &TForm1::CB1Click,  &TForm1::CB2Click,  &TForm1::CB3Click,  &TForm1::CB4Click,
        &TForm1::CB5Click,  &TForm1::CB6Click,  &TForm1::CB7Click,  &TForm1::CB8Click,  &TForm1::CB9Click,
        &TForm1::CB10Click, &TForm1::CB11Click, &TForm1::CB12Click, &TForm1::CB13Click, &TForm1::CB14Click,
        &TForm1::CB15Click, &TForm1::CB16Click, &TForm1::CB17Click, &TForm1::CB18Click, &TForm1::CB19Click};
    for (int n = 0; n < ResultColumnCount; ++n) {
        auto* box = ui.GroupBox1->findChild<QCheckBox*>(QStringLiteral("CB%1").arg(n));
        connect(box, &QCheckBox::toggled, this, boxHandlers[n]);
    }

    connect(ui.TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    connect(ui.TrackBar2, &QSlider::valueChanged, this, &TForm1::TrackBar2Change);
    connect(ui.duration, &QDoubleSpinBox::valueChanged, this, &TForm1::durationEdited);
    connect(ui.CSpinEdit1, &QSpinBox::valueChanged, this, &TForm1::updateParameterName);
    for (QRadioButton* type : {ui.RG1_0, ui.RG1_1, ui.RG1_2}) {
        connect(type, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) calculation_->problemTypeChanged();
        });
    }
    connect(dataModel_, &ParameterTableModel::edited, this, [this](int column, int row, const std::string& before) {
        const bool editedBefore = parameterFiles_->hasUnsavedEdits();
        parameterFiles_->markEdited();
        // Only the value row is the user's: the check row is rewritten from it.
        if (row == 1) history_->recordCellEdit(column, before, editedBefore);
        widenColumnsToValues();
        // A value the model cannot read is said at once, not first by the next command.
        const QString problem = row == 1 ? dataModel_->valueProblem(column) : QString();
        if (!problem.isEmpty()) {
            const QRect cell = ui_->Data->visualRect(dataModel_->index(row, column));
            QToolTip::showText(ui_->Data->viewport()->mapToGlobal(cell.bottomLeft()), problem, ui_->Data->viewport(),
                               cell);
        }
    });
    ui.TrackBar1->installEventFilter(this);
    ui.TrackBar2->installEventFilter(this);
    ui.centralWidget->installEventFilter(this);
}

bool TForm1::event(QEvent* event) {
    // The first activation loads the selected data set; later ones (after a dialog or a
    // message box) must not overwrite the user's edits.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        ComboBox3Change();
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (watched == ui_->TrackBar1)
            TrackBar1Change();
        else if (watched == ui_->TrackBar2)
            TrackBar2Change();
    } else if (watched == ui_->centralWidget &&
               (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        // A click on the bare surface (no control under the pointer on press and release).
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        const bool bare = mouse->button() == Qt::LeftButton && ui_->centralWidget->childAt(position) == nullptr;
        if (type == QEvent::MouseButtonPress) {
            surfacePressed_ = bare;
        } else {
            const bool click = surfacePressed_ && bare && ui_->centralWidget->rect().contains(position);
            surfacePressed_ = false;
            if (click) CalcClick();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    commitPendingEdit();
    if (!mayReplaceEdits(UnsavedEditsPrompt::Occasion::Closing)) {
        event->ignore();
        return;
    }
    QSettings().setValue(GeometryKey, saveGeometry());
    // Long searches still running end early, so that the window goes without waiting for them.
    for (BackgroundWork* work : findChildren<BackgroundWork*>()) work->cancel();
    event->accept();
}

bool TForm1::mayReplaceEdits(UnsavedEditsPrompt::Occasion occasion) {
    if (!parameterFiles_->hasUnsavedEdits()) return true;
    switch (unsavedEditsPrompt_->ask(this, parameterFiles_->sourceName(), occasion)) {
        case UnsavedEditsPrompt::Answer::Cancel:
            return false;
        case UnsavedEditsPrompt::Answer::Save:
            return saveBeforeLosingEdits();
        case UnsavedEditsPrompt::Answer::Discard:
            break;
    }
    return true;
}

bool TForm1::saveBeforeLosingEdits() {
    bool saved = false;
    runHandler([this, &saved] { saved = parameterFiles_->save(); });
    return saved;
}

void TForm1::updateTitle() {
    const QString source = parameterFiles_->sourceName();
    const QString application =
        QApplication::applicationName().isEmpty() ? QStringLiteral("gentrans") : QApplication::applicationName();
    setWindowTitle(source.isEmpty() ? application : source + QStringLiteral("[*] \u2013 ") + application);
    setWindowModified(parameterFiles_->hasUnsavedEdits());
}

void TForm1::updateParameterName() {
    const int n = ui_->CSpinEdit1->value();
    const QString name = n < table_.columnCount() ? ColumnName(table_, n) : QString();
    ui_->ParameterName->setText(name.isEmpty() ? QString() : QStringLiteral("= ") + name);
    ui_->ParameterName->setToolTip(ui_->ParameterName->text());
}

void TForm1::runHandler(const std::function<void()>& body, bool refreshAfter, FailureSource source) {
    std::string failure;
    std::optional<FailurePlace> when;
    bool failed = false;
    try {
        body();
    } catch (const std::exception& error) {
        failure = FailureText(error);
        when = FloatingPointFailurePlace(error);
        failed = true;
    } catch (...) {
        failure = "Unknown error";
        failed = true;
    }
    if (refreshAfter) refreshViews();
    if (failed) showFailure(failure, source, when);
}

// The message keeps the system's wording; a second line and the selected cell say where.
void TForm1::showFailure(const std::string& message, FailureSource source, const std::optional<FailurePlace>& when) {
    QString text = VisibleMessageText(message);
    if (when) text += QLatin1Char('\n') + when->description;
    std::optional<FailurePlace> place;
    if (source == FailureSource::ValueRow) {
        place = ValueCellOfFailure(table_, message);
    } else if (source == FailureSource::ParameterFile) {
        place = FileLineOfFailure(message, parameterFiles_->fileBeingRead());
        if (place) text = VisibleMessageText(WithoutFileLine(message));
    }
    if (place) {
        text += QLatin1Char('\n') + place->description;
        if (place->column >= 0) selectValueCell(place->column);
    }
    messageDisplay_->showError(this, text);
}

void TForm1::selectValueCell(int column) {
    const QModelIndex cell = dataModel_->index(1, column);
    if (!cell.isValid()) return;
    ui_->Data->setCurrentIndex(cell);
    ui_->Data->scrollTo(cell);
    scroll_->ensureWidgetVisible(ui_->Data, 0, 0);
}

void TForm1::refreshViews() {
    refreshDataGrid();
    refreshMatrixGrids();
}

void TForm1::refreshDataGrid() {
    // Preparing the circuit writes its headers over the generator's; a generator shows its own.
    if (calculation_->readPreparationOptions().problemType != ProblemType::RlcCircuit &&
        table_.cell(1, 0) == RlcHeaders[1])
        table_.writeGeneratorHeaders();
    dataModel_->refresh();
    widenColumnsToValues();
    fitDataGridHeight();
    updateParameterName();
}

// The stored heights hold the rows; where the style's rows or the scroll bar need more, the
// grid grows and the controls below it make room rather than cover its last row.
void TForm1::fitDataGridHeight() {
    QTableView* grid = ui_->Data;
    int needed = 2 * grid->frameWidth() + grid->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < dataModel_->rowCount(); ++r) needed += grid->rowHeight(r);
    const int height = std::max(needed, table_.rowCount() > 2 ? DataHeightWithCheckRow : DataHeightWithoutCheckRow);
    if (grid->height() != height) grid->resize(grid->width(), height);
    layout_->setInsertedHeight(DataStoredBottom, height - DataHeightWithoutCheckRow);
}

// A column never narrows by itself (the user may have widened it) but widens to its widest
// text, so no number is cut into what would read as another number.
void TForm1::widenColumnsToValues() {
    QTableView* grid = ui_->Data;
    for (int c = 0; c < dataModel_->columnCount(); ++c) {
        const int width = grid->columnWidth(c);
        grid->resizeColumnToContents(c);
        if (grid->columnWidth(c) < width) grid->setColumnWidth(c, width);
    }
}

void TForm1::refreshMatrixGrids() {
    const std::array<QTableWidget*, 4> grids = {ui_->SG1, ui_->SG2, ui_->SG3, ui_->SG4};
    for (std::size_t g = 0; g < grids.size(); ++g) {
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 4; ++k) {
                const QString text = QString::fromStdString(state_.matrixGrids[g][i][k]);
                QTableWidgetItem* item = grids[g]->item(i, k);
                if (item == nullptr)
                    grids[g]->setItem(i, k, new QTableWidgetItem(text));
                else
                    item->setText(text);
            }
        }
    }
}

// A cell editor still open when a command starts would write its text over what the command
// puts into the table; closing it first hands the typed text to the table.
void TForm1::commitPendingEdit() {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus != ui_->Data && ui_->Data->isAncestorOf(focus)) focus->clearFocus();
}

IntegrationScheme TForm1::integrationScheme() const { return calculation_->scheme(); }

bool TForm1::calculationRunning() const { return calculation_->running(); }

}  // namespace gentrans
