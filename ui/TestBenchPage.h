#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "model/ParameterTable.h"
#include "model/RunSettings.h"

class QTabWidget;

namespace gentrans {

class FileDialogs;
class FitPanel;
class FrequencyResponsePanel;
class OpenCircuitPanel;
class ShortCircuitPanel;

// What the test-bench panels use of the window: its table (read as the commands read it, written
// only through writeValues), its run settings, its failure handling and dialogs.
struct TestBenchContext {
    ParameterTable& table;
    std::function<RunSettings()> readSettings;
    std::function<void(const std::function<void()>&)> runHandler;
    const std::unique_ptr<FileDialogs>& dialogs;
    // Writes values into the table as one undoable step named by the text.
    std::function<void(const QString&, const std::function<void()>&)> writeValues;
};

// Page "Test bench": the standard machine tests simulated and analysed, each on a tab of its own
// (sudden short circuit, standstill frequency response, open-circuit characteristic) and the fit
// of table parameters to a recording.
class TestBenchPage : public QWidget {
    Q_OBJECT
public:
    TestBenchPage(const TestBenchContext& context, QWidget* parent = nullptr);

    ShortCircuitPanel& shortCircuit() { return *shortCircuit_; }
    FrequencyResponsePanel& frequencyResponse() { return *frequencyResponse_; }
    OpenCircuitPanel& openCircuit() { return *openCircuit_; }
    FitPanel& fit() { return *fit_; }
    QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_;
    ShortCircuitPanel* shortCircuit_;
    FrequencyResponsePanel* frequencyResponse_;
    OpenCircuitPanel* openCircuit_;
    FitPanel* fit_;
};

// Adds the page after the window's other pages, laid out at once as they are.
TestBenchPage* AddTestBenchPage(QTabWidget& pages, const TestBenchContext& context);

}  // namespace gentrans
