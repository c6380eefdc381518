#pragma once

// The main window. Its controls keep the names of the stored layout; what they are:
//
//   Data                the parameter table: row 0 the headers, row 1 the values, row 2 the
//                       check row that "data control" shows
//   CheckBox1           "data control": shows the values as the model read them (row 2)
//   interval            "choose parameter number =": a sweep of three runs instead of one
//   CSpinEdit1          the swept parameter's column number; ParameterName beside it names it
//   TrackBar1           the sweep's half band in percent; BandValue shows it
//   Edit1               the sweep's change of the last run, or "no change"
//   PageControl1        the pages: TabSheet1 "Calculations - Charts", TabSheet2 "Inductance
//                       Matrices", Nonlin_charts "Nonlin_charts"
//   Chart1              the result chart (series 0..19 the result columns, 20 the comparison)
//   GroupBox1           "Functions in chart": the result boxes CB0 ... CB19, one per column
//   RG1                 "Problem type": RG1_0 circuit RLC, RG1_1 linear, RG1_2 nonlinear generator
//   Nonlin_dq_the_same  one saturation curve for both axes
//   Calc                "Calculate"
//   GroupBox2           "Data": ComboBox3 the built-in data set, Read_Parameters and
//                       Save_Parameters the parameter file
//   ComboBox2           the operating mode: "sepatated work" or "work in power system"
//   GroupBox3           "Calculation": Both_curves keeps earlier curves, skok the step,
//                       ComboBox1 the Runge-Kutta scheme
//   clear_charts        empties Chart1; Button2 "save chart" exports it as a metafile
//   Show_Legend         shows Chart1's legend
//   SG1, SG2, SG3, SG4  the matrices LD, LQ and their inverses LD_1, LQ_1 (labels Label1..4)
//   Chart2              the inductance chart; Button3 "Show Inductances" fills it, Button1
//                       "Save Chart" exports it
//   Label5, TrackBar2   "time of work [s] = ": the duration in whole seconds; the spin box
//                       duration beside it takes fractions, the bar following
//   StatusBar1          four panels (StatusPanels)
//
// Each user action reaches one handler named after its control and event (CalcClick,
// ComboBox3Change, ...), which hands the work to a collaborator given only the controls it uses:
// CalculationView (the run, its observer and the result chart), ParameterFileActions (data sets
// and parameter files, the title's source and unsaved edits), ParameterHistory (undo and redo of
// the values) and ChartExportActions (metafiles, pictures, results). The handlers live in
// TForm1Handlers.cpp, the shortcuts, chart menus and file drops in TForm1Shortcuts.cpp.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>

#include "model/ParameterTable.h"
#include "model/RunSettings.h"
#include "model/SimulationState.h"
#include "ui/FailurePlace.h"
#include "ui/FileDialogs.h"
#include "ui/MessageDisplay.h"
#include "ui/UnsavedEditsPrompt.h"

namespace Ui {
class TForm1;
}

class QScrollArea;
class QTimer;
class QUndoStack;

namespace gentrans {

class AnalysisPages;
class CalculationView;
class ChartContextMenu;
class ChartExportActions;
class DisturbancePanel;
class GrowingLayout;
class ParameterFileActions;
class ParameterHistory;
class ParameterTableModel;
class StatusPanels;

// The state and the table belong to the caller and outlive the window.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The client size of the stored layout, status bar included.
    static constexpr QSize StoredClientSize{1333, 853};

    TForm1(SimulationState& state, ParameterTable& table, QWidget* parent = nullptr);
    ~TForm1() override;

    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    void setMessageDisplay(std::unique_ptr<MessageDisplay> display);
    void setUnsavedEditsPrompt(std::unique_ptr<UnsavedEditsPrompt> prompt);

    // Size and place of the window when it was last closed (QSettings), if any, fitted to the
    // screen it is on.
    void restorePlacement();
    // Shrinks and moves the window so that all of it, title bar included, lies in the available
    // area of its screen; its surface scrolls what no longer fits. Done at every show, and again
    // once the window manager has framed the window (the frame is unknown before).
    void fitToScreen();
    // Whether the window manager's frame around the window is known (it never is offscreen).
    bool frameKnown() const;

    // Undo and redo of the value row's changes (Ctrl+Z, Ctrl+Shift+Z).
    QUndoStack& parameterHistory();
    // Writes values into the table on an analysis command's behalf as one undoable step,
    // named by text, and shows them.
    void writeValues(const QString& text, const std::function<void()>& write);

    // Advice on the run just drawn (the analysis' advice on the step, say) as a note on the
    // result chart; empty removes it.
    void showRunAdvice(const QString& advice);

    // Status bar panel 0..3.
    QString statusPanelText(int panel) const;
    // The scheme the next run uses: ComboBox1's choice, six stages until one is made.
    IntegrationScheme integrationScheme() const;
    // Whether a Calculate command is still running on its own thread.
    bool calculationRunning() const;

public slots:
    void CalcClick();
    void ComboBox1Change();
    void ComboBox3Change();
    void Save_ParametersClick();
    void Read_ParametersClick();
    void CheckBox1Click();
    void Button3Click();
    void clear_chartsClick();
    void Show_LegendClick();
    void TrackBar1Change();
    void TrackBar2Change();
    void Button1Click();
    void Button2Click();

    // The charts' context menus; the results are those kept from the last Calculate.
    void Chart1SavePictureClick();
    void Chart1CopyPictureClick();
    void Chart2SavePictureClick();
    void Chart2CopyPictureClick();
    void SaveResultsClick();
    void CopyResultsClick();

    // A parameter file dropped on the window, read as "Read Data from File" reads it.
    void FileDropped(const QString& path);

    // The Help menu: a short help (F1) and the program's name and version, each in a note
    // that leaves the window usable.
    void showShortHelp();
    void showAbout();

    // The handlers of CB0 ... CB19 differ only in their box number.
    void CB0Click() { CBClick(0); }
    void CB1Click() { CBClick(1); }
    void CB2Click() { CBClick(2); }
    void CB3Click() { CBClick(3); }
    void CB4Click() { CBClick(4); }
    void CB5Click() { CBClick(5); }
    void CB6Click() { CBClick(6); }
    void CB7Click() { CBClick(7); }
    void CB8Click() { CBClick(8); }
    void CB9Click() { CBClick(9); }
    void CB10Click() { CBClick(10); }
    void CB11Click() { CBClick(11); }
    void CB12Click() { CBClick(12); }
    void CB13Click() { CBClick(13); }
    void CB14Click() { CBClick(14); }
    void CB15Click() { CBClick(15); }
    void CB16Click() { CBClick(16); }
    void CB17Click() { CBClick(17); }
    void CB18Click() { CBClick(18); }
    void CB19Click() { CBClick(19); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Which part of the window a failure points into.
    enum class FailureSource { None, ValueRow, ParameterFile };

    void CBClick(int n);
    void connectHandlers();
    void makeSurfaceGrow();
    void selectFixedChoices();
    void createValueDisplays();
    void labelMatrixGrids();
    void createShortcuts();
    void createChartMenus();
    void updateTitle();
    void updateParameterName();
    void durationEdited();
    void fitOnceFramed();
    void showNote(const QString& objectName, const QString& title, const QString& text);

    // Runs a handler's body; a failure becomes the message box and the window goes on.
    // With refreshViews, the grids show the table and the matrices afterwards, failed or not.
    void runHandler(const std::function<void()>& body, bool refreshViews = false,
                    FailureSource source = FailureSource::None);
    // when: the time of a floating-point failure, as a further line.
    void showFailure(const std::string& message, FailureSource source, const std::optional<FailurePlace>& when = {});
    void selectValueCell(int column);
    void refreshViews();
    void refreshDataGrid();
    void refreshMatrixGrids();
    void commitPendingEdit();
    void widenColumnsToValues();
    void fitDataGridHeight();
    // Before values replace edits no file holds: asks whether to save them first. False when
    // the user cancels or the save does not happen.
    bool mayReplaceEdits(UnsavedEditsPrompt::Occasion occasion);
    bool saveBeforeLosingEdits();

    SimulationState& state_;
    ParameterTable& table_;
    std::unique_ptr<Ui::TForm1> ui_;
    QScrollArea* scroll_ = nullptr;
    GrowingLayout* layout_ = nullptr;
    ParameterTableModel* dataModel_ = nullptr;
    std::unique_ptr<StatusPanels> status_;
    std::unique_ptr<FileDialogs> fileDialogs_;
    std::unique_ptr<MessageDisplay> messageDisplay_;
    std::unique_ptr<UnsavedEditsPrompt> unsavedEditsPrompt_;
    std::unique_ptr<CalculationView> calculation_;
    std::unique_ptr<ParameterFileActions> parameterFiles_;
    std::unique_ptr<ParameterHistory> history_;
    int loadedDataSet_ = -1;
    std::unique_ptr<ChartExportActions> chartExport_;
    // Polls for the frame after a show, until it is known or a few seconds have passed.
    QTimer* framePoll_ = nullptr;
    int framePolls_ = 0;
    ChartContextMenu* chart1Menu_ = nullptr;
    ChartContextMenu* chart2Menu_ = nullptr;
    bool activated_ = false;
    bool surfacePressed_ = false;
    std::unique_ptr<AnalysisPages> analysisPages_;
    DisturbancePanel* disturbance_ = nullptr;  // a page of PageControl1
};

}  // namespace gentrans
