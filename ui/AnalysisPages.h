#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "model/Calculate.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"

class QTabWidget;

namespace gentrans {

class FileDialogs;
class KeptRuns;
class ResultChart;
class MachinePage;
class ModesPage;
class ComparisonPanel;

// The machine analysis in the window: the pages "Machine" and "Modes" (the latter with the
// comparison against reference curves) added to the main window's page control, and the
// check box "Start from the operating point" that a Calculate command consults.
class AnalysisPages {
public:
    // Reads the window's current run settings.
    using SettingsReader = std::function<RunSettings()>;
    // Runs a handler body; the window turns its failure into the message box.
    using HandlerRunner = std::function<void(const std::function<void()>&)>;

    AnalysisPages(QTabWidget& pages, ResultChart& chart, SimulationState& state, ParameterTable& table,
                  const KeptRuns& runs, const std::unique_ptr<FileDialogs>& dialogs, SettingsReader readSettings,
                  HandlerRunner runHandler);
    ~AnalysisPages();

    // Before a run: with the check box on, the run starts from the operating point.
    void applyStart(RunSettings& settings) const;
    // After a command: the comparison follows its runs.
    void runFinished(const KeptRuns& runs);
    // The parameters changed: what the pages show from earlier runs is stale.
    void parametersChanged();

    MachinePage& machinePage() { return *machine_; }
    ModesPage& modesPage() { return *modes_; }
    ComparisonPanel& comparisonPanel() { return *comparison_; }

private:
    ParameterTable& table_;
    SimulationState& state_;
    const KeptRuns& runs_;
    const std::unique_ptr<FileDialogs>& dialogs_;
    SettingsReader readSettings_;
    MachinePage* machine_;
    ModesPage* modes_;
    ComparisonPanel* comparison_;
};

}  // namespace gentrans
