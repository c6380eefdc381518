#include "ui/TForm1.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableWidget>

#include "core/Error.h"
#include "ui/AnalysisPages.h"
#include "ui/ParameterTableModel.h"
#include "ui_TForm1.h"

// Resources of a static library must be registered by name, at global scope.
static void initGentransResources()
{
    Q_INIT_RESOURCE(gentrans);
}

namespace gentrans {

namespace {

constexpr std::array<int, 4> StatusPanelWidths = {100, 350, 650, 100};
constexpr int StatusBarHeight = 25;
constexpr int DataHeightWithoutCheckRow = 73;
constexpr int DataHeightWithCheckRow = 97;

}  // namespace

TForm1::TForm1(SimulationState& state, ParameterTable& table, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      table_(table),
      ui_(std::make_unique<Ui::TForm1>()),
      fileDialogs_(std::make_unique<QtFileDialogs>()),
      messageDisplay_(std::make_unique<MessageBoxDisplay>())
{
    initGentransResources();
    ui_->setupUi(this);
    applyStoredEditTexts();
    createStatusPanels();

    table_.writeGeneratorHeaders();
    dataModel_ = new ParameterTableModel(table_, this);
    ui_->Data->setModel(dataModel_);

    // Connected only now, so the stored checks and positions of the layout run no handler.
    connectHandlers();
    createShortcuts();
    createChartMenus();
    analysisPages_ = std::make_unique<AnalysisPages>(*ui_->PageControl1, *ui_->Chart1, state_, table_,
        [this] { return readRunSettings(); }, [this](const std::function<void()>& body) { runHandler(body); });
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

QString TForm1::statusPanelText(int panel) const
{
    return statusPanels_.at(panel)->text();
}

// A combo box with no selected item but a text in its edit box keeps that text as the dynamic
// property "editText" of the layout: uic would clear it when it sets the index to -1.
void TForm1::applyStoredEditTexts()
{
    for (QComboBox* box : findChildren<QComboBox*>()) {
        const QVariant text = box->property("editText");
        if (text.isValid())
            box->setEditText(text.toString());
    }
}

// The last panel reaches to the right edge; a window narrower than the panels cuts them off
// instead of being held wide by them.
void TForm1::createStatusPanels()
{
    QStatusBar* bar = ui_->StatusBar1;
    bar->setFixedHeight(StatusBarHeight);
    bar->setSizeGripEnabled(false);
    auto* strip = new QWidget(bar);
    strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
        auto* panel = new QLabel(strip);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        const bool last = i + 1 == statusPanels_.size();
        if (last)
            panel->setMinimumWidth(StatusPanelWidths[i]);
        else
            panel->setFixedWidth(StatusPanelWidths[i]);
        layout->addWidget(panel, last ? 1 : 0);
        statusPanels_[i] = panel;
    }
    bar->addWidget(strip, 1);
}

void TForm1::connectHandlers()
{
    Ui::TForm1& ui = *ui_;
    connect(ui.Calc, &QPushButton::clicked, this, &TForm1::CalcClick);
    // A change is a new item or a typed text; both can change what the box selects.
    connect(ui.ComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
    connect(ui.ComboBox1, &QComboBox::editTextChanged, this, &TForm1::ComboBox1Change);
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
        auto* box = findChild<QCheckBox*>(QStringLiteral("CB%1").arg(n));
        connect(box, &QCheckBox::toggled, this, boxHandlers[n]);
    }

    connect(ui.TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
    connect(ui.TrackBar2, &QSlider::valueChanged, this, &TForm1::TrackBar2Change);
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

void TForm1::runHandler(const std::function<void()>& body, bool refreshAfter)
{
    QString failure;
    try {
        body();
    } catch (const std::exception& error) {
        failure = QString::fromStdString(FailureText(error));
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (refreshAfter)
        refreshViews();
    if (!failure.isNull())
        messageDisplay_->showError(this, failure);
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

void TForm1::setStatusPanel(int panel, const QString& text)
{
    statusPanels_.at(panel)->setText(text);
}

}  // namespace gentrans
