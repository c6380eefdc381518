/*
 * Fits a few parameters of the table to a recorded CSV and shows values, confidence widths,
 * correlations and warnings. run() checks the inputs on the GUI thread and hands copies of them to
 * BackgroundWork; the work function reads the CSV, calls Identify and returns a closure, and that
 * closure calls showResult through the context's runHandler. fitted_ links the steps: showResult
 * fills it, writeIntoTable puts it into the table and empties it, and the write button is enabled
 * again after a fit only while it holds something.
 */
#include "ui/FitPanel.h"

#include <cmath>
#include <memory>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/Correlation.h"
#include "analysis/OperatingPoint.h"
#include "model/NumberText.h"
#include "model/ParameterNames.h"
#include "model/ScenarioText.h"
#include "ui/BackgroundWork.h"
#include "ui/FileDialogs.h"
#include "ui/ParameterMeanings.h"
#include "ui/ShownNumber.h"
#include "ui/TestBenchWidgets.h"

namespace gentrans {

namespace {

// Both limits are inclusive. The tooltip of the parameter list spells them out as text and has to
// change with them.
constexpr int FewestParameters = 2;
constexpr int MostParameters = 6;
const QColor StrongCorrelationBackground(255, 220, 220);

}  // namespace

// work_ has to be declared before cancel_ in the class, because members are initialised in
// declaration order and work_ makes the cancel button.
FitPanel::FitPanel(const TestBenchContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      work_(new BackgroundWork(this)),
      parameters_(new QListWidget(this)),
      choose_(new QPushButton(QStringLiteral("Recording ..."), this)),
      recording_(new QLabel(QStringLiteral("no recording chosen"), this)),
      events_(new QPlainTextEdit(this)),
      scenario_(new QComboBox(this)),
      run_(new QPushButton(QStringLiteral("Fit"), this)),
      cancel_(work_->makeCancelButton(this, QStringLiteral("FitCancel"))),
      write_(new QPushButton(QStringLiteral("Write into the table"), this)),
      summary_(new QLabel(this)),
      warnings_(new QLabel(this)) {
    setObjectName(QStringLiteral("FitPanel"));
    parameters_->setObjectName(QStringLiteral("FitParameters"));
    parameters_->setToolTip(QStringLiteral("Check 2 to 6 parameters to fit; the others keep their table values"));
    choose_->setObjectName(QStringLiteral("FitChooseRecording"));
    choose_->setToolTip(QStringLiteral("A CSV of recorded variables by name, time first (as the comparison reads)"));
    recording_->setObjectName(QStringLiteral("FitRecording"));
    events_->setObjectName(QStringLiteral("FitEvents"));
    events_->setPlaceholderText(QStringLiteral("T:WHAT, one a line, e.g.\n1:us=0.2\n1.1:us=1"));
    events_->setToolTip(QStringLiteral("The events of the recording; none: the power system fails at 4 s"));
    scenario_->setObjectName(QStringLiteral("FitScenario"));
    // run() casts the box's index to Scenario, so these texts must keep the order of the enum.
    scenario_->addItems({QStringLiteral("events, from the model's start"),
                         QStringLiteral("events, from the operating point"), QStringLiteral("the short-circuit test")});
    run_->setObjectName(QStringLiteral("FitRun"));
    write_->setObjectName(QStringLiteral("FitWrite"));
    write_->setToolTip(QStringLiteral("Writes the fitted values into the parameter table (Ctrl+Z undoes it)"));
    write_->setEnabled(false);
    summary_->setObjectName(QStringLiteral("FitSummary"));
    summary_->setWordWrap(true);
    warnings_->setObjectName(QStringLiteral("FitWarnings"));
    warnings_->setWordWrap(true);
    warnings_->setStyleSheet(QStringLiteral("color: #b00000"));

    // Column 0 and columns without a name are not offered. Rows therefore do not match column
    // numbers, and each item carries its column in UserRole.
    for (int column = 1; column < GeneratorColumnCount; ++column) {
        const QString name = QString::fromStdString(ParameterName(context_.table, column));
        if (name.isEmpty()) continue;
        auto* item = new QListWidgetItem(name, parameters_);
        item->setData(Qt::UserRole, column);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setToolTip(QStringLiteral("column %1: %2").arg(column).arg(ParameterMeaning(column, false)));
    }

    results_ = MakeBenchTable(
        this, QStringLiteral("FitResultTable"),
        {{QStringLiteral("parameter"), QStringLiteral("the table column fitted")},
         {QStringLiteral("unit"), QStringLiteral("the column's unit; rel.: per unit")},
         {QStringLiteral("start"), QStringLiteral("the table's value")},
         {QStringLiteral("fitted"), QStringLiteral("the value of the least-squares fit")},
         {QStringLiteral("± 95 %"),
          QStringLiteral("half-width of the 95 % confidence interval (Student's t), in the unit")},
         {QStringLiteral("standard error"), QStringLiteral("from the Jacobian at the solution, in the unit")},
         {QStringLiteral("bounds"), QStringLiteral("the range the fit kept to: a tenth to ten times the start")}},
        context_);
    // Created without columns, since its size depends on the number of parameters; showResult sets
    // both dimensions and the headings for each fit.
    correlations_ = MakeBenchTable(this, QStringLiteral("FitCorrelationTable"), {}, context_);
    correlations_->verticalHeader()->setVisible(true);
    correlations_->horizontalHeader()->setStretchLastSection(false);
    correlations_->setToolTip(QStringLiteral("Correlations of the fitted parameters (no unit); above %1 the "
                                             "recording hardly tells the two apart")
                                  .arg(ShownNumber(StrongCorrelation)));

    auto* recordingRow = new QHBoxLayout;
    recordingRow->addWidget(choose_);
    recordingRow->addWidget(recording_, 1);
    auto* scenarioRow = new QHBoxLayout;
    scenarioRow->addWidget(new QLabel(QStringLiteral("Scenario:"), this));
    scenarioRow->addWidget(scenario_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(run_);
    buttons->addWidget(cancel_);
    buttons->addWidget(write_);
    buttons->addStretch();
    auto* inputs = new QVBoxLayout;
    inputs->addLayout(recordingRow);
    inputs->addLayout(scenarioRow);
    inputs->addWidget(events_, 1);
    inputs->addLayout(buttons);
    auto* outputs = new QVBoxLayout;
    outputs->addWidget(results_, 3);
    outputs->addWidget(summary_);
    outputs->addWidget(correlations_, 2);
    outputs->addWidget(warnings_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(parameters_, 1);
    layout->addLayout(inputs, 2);
    layout->addLayout(outputs, 4);

    connect(choose_, &QPushButton::clicked, this, [this] {
        const std::optional<QString> path = context_.dialogs->getOpenReferenceCurvesFileName(this);
        if (!path) return;
        // Only the path is kept here; the file is read when a fit runs, so later changes to the
        // file count.
        recordingPath_ = *path;
        recording_->setText(QFileInfo(*path).fileName());
        recording_->setToolTip(*path);
    });
    connect(run_, &QPushButton::clicked, this, [this] { context_.runHandler([this] { run(); }); });
    connect(write_, &QPushButton::clicked, this, [this] { writeIntoTable(); });
    connect(work_, &BackgroundWork::runningChanged, this, [this](bool running) {
        run_->setEnabled(!running);
        if (running) {
            // Old values cannot be written while a new fit runs. showResult or the cancelledDone
            // handler enables the button again.
            write_->setEnabled(false);
            summary_->setText(QStringLiteral("Fitting ..."));
        }
    });
    // The results of the last fit stay as they were, and so does the table.
    connect(work_, &BackgroundWork::cancelledDone, this, [this] {
        summary_->setText(QStringLiteral("The fit was cancelled"));
        // fitted_ is empty when no fit has finished yet or its values are already in the table.
        write_->setEnabled(!fitted_.empty());
    });
}

bool FitPanel::busy() const { return work_->running(); }

void FitPanel::cancel() { work_->cancel(); }

// Collects the checked rows from top to bottom, which is ascending column order. Only the column
// is filled in; the other fields are left at zero and false.
std::vector<FittedParameter> FitPanel::chosenParameters() const {
    std::vector<FittedParameter> chosen;
    for (int row = 0; row < parameters_->count(); ++row) {
        const QListWidgetItem* item = parameters_->item(row);
        if (item->checkState() == Qt::Checked) chosen.push_back({item->data(Qt::UserRole).toInt(), 0, 0, false});
    }
    const auto count = static_cast<int>(chosen.size());
    if (count < FewestParameters || count > MostParameters)
        throw AnalysisError("Check " + std::to_string(FewestParameters) + " to " + std::to_string(MostParameters) +
                            " parameters to fit, not " + std::to_string(count));
    return chosen;
}

// The checks here come before work_->start, so input that fails one throws without touching the
// results shown or fitted_.
void FitPanel::run() {
    const std::vector<FittedParameter> parameters = chosenParameters();
    if (recordingPath_.isEmpty()) throw AnalysisError("Choose the recording to fit (Recording ...)");
    RunSettings settings = context_.readSettings();
    // The window's settings may name a swept column, but a fit runs the model with its own trial
    // values, so the sweep is dropped. The events come from this panel's box, not from those
    // settings.
    settings.sweepColumn.reset();
    settings.events = ParseScenarioText(events_->toPlainText().toStdString(), "Events");
    const auto scenario = static_cast<Scenario>(scenario_->currentIndex());
    if (scenario == ShortCircuitTest && !settings.events.empty())
        throw AnalysisError("The short-circuit scenario makes its own short at 4 s: remove the events");
    const std::string path = QFile::encodeName(recordingPath_).toStdString();
    // The table, settings, path and parameters are captured by value, so edits in the window
    // during the fit do not reach the worker. The panel's pointer is used only inside the returned
    // closure, not by the computation.
    work_->start(
        [this, table = context_.table, settings, scenario, path, parameters](const std::atomic<bool>& cancelled) {
            // EventsFromModelStart sets neither flag; the other two scenarios set one each.
            const Recording recording{table, settings, scenario == EventsFromOperatingPoint,
                                      scenario == ShortCircuitTest, ReadReferenceCsv(path)};
            ManyRunsControl spread;
            spread.cancelled = &cancelled;
            // std::function needs a copyable closure; the shared pointer makes such copies cheap
            // and keeps the result alive until it is shown.
            auto result = std::make_shared<IdentificationResult>(Identify(recording, parameters, spread));
            return [this, result] { showResult(*result); };
        },
        [this](const std::function<void()>& show) {
            // Cleared first, so "Fitting ..." does not remain if show throws.
            summary_->clear();
            context_.runHandler(show);
        });
}

// Replaces the previous fit's output entirely. Row i of the results and row and column i of the
// correlations belong to r.parameters[i].
void FitPanel::showResult(const IdentificationResult& r) {
    fitted_ = r.parameters;
    const auto n = static_cast<int>(r.parameters.size());
    results_->setRowCount(n);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        const IdentifiedParameter& p = r.parameters[static_cast<std::size_t>(i)];
        names << QString::fromStdString(p.name);
        // One text per heading passed to MakeBenchTable, in the same order. The loop below runs to
        // columnCount, so a new heading needs a text here or the loop reads past the array.
        const QString texts[] = {names.back(),
                                 ParameterUnit(p.column),
                                 ShownNumber(p.start),
                                 ShownNumber(p.value),
                                 ShownNumber(p.halfWidth),
                                 ShownNumber(p.standardError),
                                 ShownNumber(p.lower) + QStringLiteral(" … ") + ShownNumber(p.upper)};
        for (int c = 0; c < results_->columnCount(); ++c) results_->setItem(i, c, new QTableWidgetItem(texts[c]));
    }
    results_->resizeColumnsToContents();

    // clear() drops cells and headings but keeps the dimensions. The counts are set before the
    // labels, as labels beyond the current count are ignored.
    correlations_->clear();
    correlations_->setRowCount(n);
    correlations_->setColumnCount(n);
    correlations_->setHorizontalHeaderLabels(names);
    correlations_->setVerticalHeaderLabels(names);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const double c = r.correlations[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
            auto* item = new QTableWidgetItem(ShownNumber(c));
            // A parameter's correlation with itself says nothing, so the diagonal stays unmarked:
            // with 3 parameters, 6 of the 9 cells can be marked, two for each pair.
            if (i != k && IsStrongCorrelation(c)) item->setBackground(StrongCorrelationBackground);
            correlations_->setItem(i, k, item);
        }
    }
    correlations_->resizeColumnsToContents();

    summary_->setText(QStringLiteral("RMSE before %1, after %2 (each variable relative to its spread; %3 values); "
                                     "%4 iterations, %5 runs")
                          .arg(ShownNumber(r.rmseBefore), ShownNumber(r.rmseAfter))
                          .arg(r.residualCount)
                          .arg(r.iterations)
                          .arg(r.runs));
    QStringList warnings;
    for (const std::string& warning : r.warnings)
        warnings << QStringLiteral("warning: ") + QString::fromStdString(warning);
    warnings_->setText(warnings.join(QLatin1Char('\n')));
    write_->setEnabled(!fitted_.empty());
}

void FitPanel::writeIntoTable() {
    if (fitted_.empty()) return;
    const std::vector<IdentifiedParameter> values = fitted_;
    context_.writeValues(QStringLiteral("Write fitted parameters"), [this, &values] {
        // Row 1 takes the value. FormatRoundTrip is applied to the fitted number itself, not to
        // the text ShownNumber put on display.
        for (const IdentifiedParameter& p : values) context_.table.setCell(p.column, 1, FormatRoundTrip(p.value));
    });
    // Also keeps a later cancelled fit from enabling the button for values already written.
    fitted_.clear();  // written once
    write_->setEnabled(false);
}

}  // namespace gentrans
