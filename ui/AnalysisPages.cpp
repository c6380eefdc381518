/*
 * Adds the two analysis pages to the tab control and connects their buttons to computations on the
 * current table and settings. Each click builds a fresh model inside the handler runner, so edits
 * count at once and a failure ends up with the runner. The window calls applyStart before a run
 * and runFinished after it. The table, runs and dialogs are held by reference and the button
 * handlers capture this object, so all of them must last as long as the buttons can be clicked.
 */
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

// Members are initialised in the order the class declares them; modes_ must stay ahead of
// comparison_, whose constructor takes it.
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
    // dialogs_ is itself a reference, so the menus bind to the caller's pointer and not to a
    // member of this object.
    for (QTableWidget* shown : {machine_->parameterTable(), modes_->modeTable(), comparison_->deviationTable()})
        AddTableMenu(*shown, dialogs_, runHandler);
    for (QCustomPlot* plot : {modes_->plane(), modes_->participationPlot()}) AddPlotMenu(*plot, dialogs_, runHandler);

    QObject::connect(machine_->calculateButton(), &QPushButton::clicked, machine_, [this, runHandler] {
        runHandler([this] {
            const ModelEvaluation model(table_, readSettings_());
            machine_->showStandardParameters(StandardParametersOf(model));
            machine_->showOperatingPoint(QString());  // a failure below leaves no old report
            try {
                // The report's numbers with the window's decimal comma.
                machine_->showOperatingPoint(
                    WithDecimalCommas(OperatingPointText(FindOperatingPoint(model), ActiveStates(model))));
            } catch (const AnalysisError& error) {
                // The report says why there is none and what to change, as the message does.
                machine_->showOperatingPoint(WithDecimalCommas(error.message()));
                // Passed on so that the runner reports it as well. Other exceptions skip this
                // handler and leave the report empty, as cleared above.
                throw;
            }
        });
    });
    QObject::connect(modes_->calculateButton(), &QPushButton::clicked, modes_, [this, runHandler] {
        runHandler([this] {
            const ModelEvaluation model(table_, readSettings_());
            // Both computations are done before showModes is entered, so a failure leaves the
            // modes of an earlier click on the page.
            modes_->showModes(AnalyseSmallSignal(model, FindOperatingPoint(model)));
        });
    });
    QObject::connect(comparison_->loadButton(), &QPushButton::clicked, comparison_, [this, runHandler] {
        runHandler([this] {
            const std::optional<QString> path = dialogs_->getOpenReferenceCurvesFileName(comparison_);
            if (!path) return;
            comparison_->loadFile(*path);
            // Compares at once with the runs already kept, so no new calculation is needed; a
            // failed load never gets here.
            comparison_->compareWith(runs_);
        });
    });
}

// Deletes no page: they were created with Qt parents, which own them.
AnalysisPages::~AnalysisPages() = default;

void AnalysisPages::applyStart(RunSettings& settings) const {
    if (!machine_->startFromOperatingPoint()) return;
    const ModelEvaluation model(table_, settings);
    // Assigned only once the search has succeeded; if it throws, the caller's initial state is
    // unchanged.
    settings.initialState = FindOperatingPoint(model).runStart;
}

void AnalysisPages::runFinished(const KeptRuns& runs) { comparison_->compareWith(runs); }

void AnalysisPages::parametersChanged() { comparison_->markStale(); }

}  // namespace gentrans
