#include "ui/TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>

#include "core/Error.h"
#include "ui/AnalysisPages.h"
#include "ui/CalculationView.h"
#include "ui/ChartExportActions.h"
#include "ui/chart/CommaLocale.h"
#include "ui/ElidingCellDelegate.h"
#include "ui/FailurePlace.h"
#include "ui/GrowingLayout.h"
#include "ui/ParameterFileActions.h"
#include "ui/ParameterTableModel.h"
#include "ui/StatusPanels.h"
#include "ui_TForm1.h"

// Resources of a static library must be registered by name, at global scope.
static void initGentransResources()
{
    Q_INIT_RESOURCE(gentrans);
}

namespace gentrans {

namespace {

constexpr int DataHeightWithoutCheckRow = 73;
constexpr int DataHeightWithCheckRow = 97;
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
      unsavedEditsPrompt_(std::make_unique<MessageBoxUnsavedEditsPrompt>())
{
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

    calculation_ = std::make_unique<CalculationView>(*ui_, state_, table_, *status_);
    parameterFiles_ =
        std::make_unique<ParameterFileActions>(*this, table_, *status_, fileDialogs_, [this] { updateTitle(); });
    chartExport_ = std::make_unique<ChartExportActions>(*this, *ui_, fileDialogs_, calculation_->keptRuns());

    // Connected only now, so the stored checks and positions of the layout run no handler.
    connectHandlers();
    createShortcuts();
    createChartMenus();
    analysisPages_ = std::make_unique<AnalysisPages>(*ui_->PageControl1, *ui_->Chart1, state_, table_, fileDialogs_,
        [this] { return calculation_->readRunSettings(); }, [this](const std::function<void()>& body) { runHandler(body); });
    calculation_->setHooks([this](RunSettings& settings) { analysisPages_->applyStart(settings); },
                           [this](const ResultTable& results) { analysisPages_->runFinished(results); });
    updateTitle();
}

TForm1::~TForm1() = default;

void TForm1::setFileDialogs(std::unique_ptr<FileDialogs> dialogs)
{
    fileDialogs_ = std::move(dialogs);
}

void TForm1::setMessageDisplay(std::unique_ptr<MessageDisplay> display)
{
    messageDisplay_ = std::move(display);
}

void TForm1::setUnsavedEditsPrompt(std::unique_ptr<UnsavedEditsPrompt> prompt)
{
    unsavedEditsPrompt_ = std::move(prompt);
}

void TForm1::restorePlacement()
{
    const QByteArray geometry = QSettings().value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

QString TForm1::statusPanelText(int panel) const
{
    return status_->text(panel);
}

// The controls keep their stored places at the stored size; a larger window gives its room to
// the grid and the charts, a smaller one scrolls the whole surface.
void TForm1::makeSurfaceGrow()
{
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
    layout_->add(ui.TrackBar1, L::GrowsWide);
    layout_->add(ui.BandValue, L::MovesRight);
    layout_->add(ui.Edit1, L::MovesRight);
    layout_->add(ui.PageControl1, L::GrowsWide | L::GrowsTall);
    layout_->add(ui.Chart1, L::GrowsWide | L::GrowsTall);
    for (QWidget* control : {static_cast<QWidget*>(ui.GroupBox1), static_cast<QWidget*>(ui.RG1),
                             static_cast<QWidget*>(ui.Nonlin_dq_the_same), static_cast<QWidget*>(ui.Calc),
                             static_cast<QWidget*>(ui.GroupBox2), static_cast<QWidget*>(ui.ComboBox2),
                             static_cast<QWidget*>(ui.GroupBox3), static_cast<QWidget*>(ui.clear_charts),
                             static_cast<QWidget*>(ui.Button2), static_cast<QWidget*>(ui.Show_Legend),
                             static_cast<QWidget*>(ui.Button3), static_cast<QWidget*>(ui.Button1)})
        layout_->add(control, L::MovesRight);
    layout_->add(ui.Chart2, L::GrowsWide | L::GrowsTall);
    layout_->add(ui.Label5, L::MovesDown);
    layout_->add(ui.TrackBar2, L::MovesDown | L::GrowsWide);
    layout_->add(ui.duration, L::MovesDown | L::MovesRight);
    resize(StoredClientSize);
}

void TForm1::createValueDisplays()
{
    ui_->duration->setLocale(CommaLocale());
    ui_->duration->setKeyboardTracking(false);
    // The data set's box is yellow in the stored layout; a box without an edit field shows
    // its button face.
    QPalette yellow = ui_->ComboBox3->palette();
    yellow.setColor(QPalette::Button, QColor(255, 255, 0));
    ui_->ComboBox3->setPalette(yellow);
}

void TForm1::connectHandlers()
{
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
            if (checked)
                calculation_->problemTypeChanged();
        });
    }
    connect(dataModel_, &ParameterTableModel::edited, this, [this] { parameterFiles_->markEdited(); });
    ui.TrackBar1->installEventFilter(this);
    ui.TrackBar2->installEventFilter(this);
    ui.centralWidget->installEventFilter(this);
}

bool TForm1::event(QEvent* event)
{
    // The first activation loads the selected data set; later ones (after a dialog or a
    // message box) must not overwrite the user's edits.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        ComboBox3Change();
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (watched == ui_->TrackBar1)
            TrackBar1Change();
        else if (watched == ui_->TrackBar2)
            TrackBar2Change();
    } else if (watched == ui_->centralWidget && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        // A click on the bare surface (no control under the pointer on press and release).
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint position = mouse->position().toPoint();
        const bool bare = mouse->button() == Qt::LeftButton && ui_->centralWidget->childAt(position) == nullptr;
        if (type == QEvent::MouseButtonPress) {
            surfacePressed_ = bare;
        } else {
            const bool click = surfacePressed_ && bare && ui_->centralWidget->rect().contains(position);
            surfacePressed_ = false;
            if (click)
                CalcClick();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    commitPendingEdit();
    if (parameterFiles_->hasUnsavedEdits()) {
        switch (unsavedEditsPrompt_->ask(this, parameterFiles_->sourceName())) {
        case UnsavedEditsPrompt::Answer::Cancel:
            event->ignore();
            return;
        case UnsavedEditsPrompt::Answer::Save: {
            bool saved = false;
            runHandler([this, &saved] { saved = parameterFiles_->save(); });
            if (!saved) {
                event->ignore();
                return;
            }
            break;
        }
        case UnsavedEditsPrompt::Answer::Discard:
            break;
        }
    }
    QSettings().setValue(GeometryKey, saveGeometry());
    event->accept();
}

void TForm1::updateTitle()
{
    const QString source = parameterFiles_->sourceName();
    const QString application = QApplication::applicationName().isEmpty() ? QStringLiteral("gentrans")
                                                                          : QApplication::applicationName();
    setWindowTitle(source.isEmpty() ? application : source + QStringLiteral("[*] \u2013 ") + application);
    setWindowModified(parameterFiles_->hasUnsavedEdits());
}

void TForm1::updateParameterName()
{
    const int n = ui_->CSpinEdit1->value();
    const QString name = n < table_.columnCount() ? ColumnName(table_, n) : QString();
    ui_->ParameterName->setText(name.isEmpty() ? QString() : QStringLiteral("= ") + name);
    ui_->ParameterName->setToolTip(ui_->ParameterName->text());
}

void TForm1::runHandler(const std::function<void()>& body, bool refreshAfter, FailureSource source)
{
    std::string failure;
    bool failed = false;
    try {
        body();
    } catch (const std::exception& error) {
        failure = FailureText(error);
        failed = true;
    } catch (...) {
        failure = "Unknown error";
        failed = true;
    }
    if (refreshAfter)
        refreshViews();
    if (failed)
        showFailure(failure, source);
}

// The message keeps the system's wording; a second line and the selected cell say where.
void TForm1::showFailure(const std::string& message, FailureSource source)
{
    QString text = VisibleMessageText(message);
    std::optional<FailurePlace> place;
    if (source == FailureSource::ValueRow) {
        place = ValueCellOfFailure(table_, message);
    } else if (source == FailureSource::ParameterFile) {
        place = FileLineOfFailure(message, parameterFiles_->fileBeingRead());
        if (place)
            text = VisibleMessageText(WithoutFileLine(message));
    }
    if (place) {
        text += QLatin1Char('\n') + place->description;
        if (place->column >= 0)
            selectValueCell(place->column);
    }
    messageDisplay_->showError(this, text);
}

void TForm1::selectValueCell(int column)
{
    const QModelIndex cell = dataModel_->index(1, column);
    if (!cell.isValid())
        return;
    ui_->Data->setCurrentIndex(cell);
    ui_->Data->scrollTo(cell);
    scroll_->ensureWidgetVisible(ui_->Data, 0, 0);
}

void TForm1::refreshViews()
{
    refreshDataGrid();
    refreshMatrixGrids();
}

void TForm1::refreshDataGrid()
{
    dataModel_->refresh();
    QTableView* grid = ui_->Data;
    const int height = table_.rowCount() > 2 ? DataHeightWithCheckRow : DataHeightWithoutCheckRow;
    if (grid->height() != height)
        grid->resize(grid->width(), height);
    updateParameterName();
}

void TForm1::refreshMatrixGrids()
{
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
void TForm1::commitPendingEdit()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus != ui_->Data && ui_->Data->isAncestorOf(focus))
        focus->clearFocus();
}

IntegrationScheme TForm1::integrationScheme() const
{
    return calculation_->scheme();
}

}  // namespace gentrans
