#include "ui/AnalysisPages.h"

#include <qcustomplot.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "analysis/AnalysisReport.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/SmallSignal.h"
#include "analysis/StandardParameters.h"
#include "charts/ResultChart.h"
#include "ui/AnalysisExportMenu.h"
#include "ui/ComparisonPanel.h"
#include "ui/FileDialogs.h"
#include "ui/MachinePage.h"
#include "ui/ModesPage.h"
#include "ui/ShownNumber.h"

namespace gentrans {

QString OperatingPointAdvice(const QString& message) {
    if (message.contains(QLatin1String("control angle")))
        return QStringLiteral(
            "What to change: the regulator cannot reach this point; try a reference voltage "
            "Ug_zad_r (column 57) nearer 1, a smaller load torque Tmr (column 22) or a larger "
            "field factor kF (column 51).");
    if (message.startsWith(QLatin1String("No operating point")))
        return QStringLiteral(
            "What to change: a smaller load torque Tmr (column 22, e.g. -0,1), more field "
            "(kF, column 51) or a larger regulator gain K (column 52); \"work in power system\" "
            "holds the speed at the system's.");
    return {};
}

namespace {

// The analysis with the advice of a missing operating point added to its failure.
template <typename Body>
void withOperatingPointAdvice(const Body& body) {
    try {
        body();
    } catch (const AnalysisError& error) {
        const QString advice = OperatingPointAdvice(QString::fromUtf8(error.what()));
        if (advice.isEmpty()) throw;
        // One line: the message box shows line breaks of a message as codes.
        throw AnalysisError(std::string(error.what()) + ". " + advice.toStdString());
    }
}

}  // namespace

AnalysisPages::AnalysisPages(QTabWidget& pages, ResultChart& chart, SimulationState& state, ParameterTable& table,
                             const KeptRuns& runs, const std::unique_ptr<FileDialogs>& dialogs,
                             SettingsReader readSettings, HandlerRunner runHandler)
    : table_(table),
      state_(state),
      runs_(runs),
      dialogs_(dialogs),
      readSettings_(std::move(readSettings)),
      machine_(new MachinePage(&pages)),
      modes_(new ModesPage(&pages)),
      comparison_(new ComparisonPanel(chart, modes_)) {
    pages.addTab(machine_, QStringLiteral("Machine"));
    pages.addTab(modes_, QStringLiteral("Modes"));
    modes_->addPanel(comparison_);
    // Laid out at once, as the other pages are, rather than only when first shown.
    for (QWidget* page : {static_cast<QWidget*>(machine_), static_cast<QWidget*>(modes_)}) {
        page->setGeometry(pages.widget(0)->geometry());
        page->layout()->activate();
    }
    comparison_->layout()->activate();
    for (QTableWidget* shown : {machine_->parameterTable(), modes_->modeTable(), comparison_->deviationTable()})
        AddTableMenu(*shown, dialogs_, runHandler);
    for (QCustomPlot* plot : {modes_->plane(), modes_->participationPlot()}) AddPlotMenu(*plot, dialogs_, runHandler);

    QObject::connect(machine_->calculateButton(), &QPushButton::clicked, machine_, [this, runHandler] {
        runHandler([this] {
            const ModelEvaluation model(table_, readSettings_());
            machine_->showStandardParameters(StandardParametersOf(model));
            machine_->showOperatingPoint(QString());  // a failure below leaves no old report
            withOperatingPointAdvice([&] {
                // The report's numbers with the window's decimal comma.
                machine_->showOperatingPoint(
                    WithDecimalCommas(OperatingPointText(FindOperatingPoint(model), ActiveStates(model))));
            });
        });
    });
    QObject::connect(modes_->calculateButton(), &QPushButton::clicked, modes_, [this, runHandler] {
        runHandler([this] {
            const ModelEvaluation model(table_, readSettings_());
            withOperatingPointAdvice([&] { modes_->showModes(AnalyseSmallSignal(model, FindOperatingPoint(model))); });
        });
    });
    QObject::connect(comparison_->loadButton(), &QPushButton::clicked, comparison_, [this, runHandler] {
        runHandler([this] {
            const std::optional<QString> path = dialogs_->getOpenReferenceCurvesFileName(comparison_);
            if (!path) return;
            comparison_->loadFile(*path);
            comparison_->compareWith(runs_);
        });
    });
}

AnalysisPages::~AnalysisPages() = default;

void AnalysisPages::applyStart(RunSettings& settings) const {
    if (!machine_->startFromOperatingPoint()) return;
    const ModelEvaluation model(table_, settings);
    settings.initialState = FindOperatingPoint(model).runStart;
}

void AnalysisPages::runFinished(const KeptRuns& runs) { comparison_->compareWith(runs); }

void AnalysisPages::parametersChanged() { comparison_->markStale(); }

}  // namespace gentrans
