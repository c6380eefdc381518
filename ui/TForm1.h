#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QMainWindow>

#include "model/Calculate.h"
#include "model/ParameterTable.h"
#include "model/PrepareModel.h"
#include "model/SimulationState.h"
#include "ui/FileDialogs.h"
#include "ui/KeptRuns.h"
#include "ui/MessageDisplay.h"

class QLabel;

namespace Ui {
class TForm1;
}

namespace gentrans {

class AnalysisPages;
class ChartContextMenu;
class ParameterTableModel;

// The main window. Its controls come from TForm1.ui; each user action reaches one handler,
// which reads the controls it needs, calls the engine and shows what comes back. The state and
// the table belong to the caller and outlive the window.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(SimulationState& state, ParameterTable& table, QWidget* parent = nullptr);
    ~TForm1() override;

    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    void setMessageDisplay(std::unique_ptr<MessageDisplay> display);

    // Status bar panel 0..3.
    QString statusPanelText(int panel) const;
    // The scheme the next run uses: ComboBox1's choice, six stages until one is made.
    IntegrationScheme integrationScheme() const { return scheme_; }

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
    void Chart1SavePictureClick() { saveChartPicture(1); }
    void Chart1CopyPictureClick() { copyChartPicture(1); }
    void Chart2SavePictureClick() { saveChartPicture(2); }
    void Chart2CopyPictureClick() { copyChartPicture(2); }
    void SaveResultsClick();
    void CopyResultsClick();

    // A parameter file dropped on the window, read as "Read Data from File" reads it.
    void FileDropped(const QString& path);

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class CalcObserver;

    void CBClick(int n);
    void calculate();
    void connectHandlers();
    void createStatusPanels();
    void applyStoredEditTexts();
    void createShortcuts();
    void createChartMenus();
    void readParameters(const QString& chosen);
    void exportChart(int chart);
    void saveChartPicture(int chart);
    void copyChartPicture(int chart);

    // Runs a handler's body; a failure becomes the message box and the window goes on.
    // With refreshViews, the grids show the table and the matrices afterwards, failed or not.
    void runHandler(const std::function<void()>& body, bool refreshViews = false);
    void refreshViews();
    void refreshDataGrid();
    void refreshMatrixGrids();
    void commitPendingEdit();
    void setStatusPanel(int panel, const QString& text);

    PreparationOptions readPreparationOptions() const;
    RunSettings readRunSettings() const;
    bool resultBoxChecked(int k) const;

    SimulationState& state_;
    ParameterTable& table_;
    std::unique_ptr<Ui::TForm1> ui_;
    ParameterTableModel* dataModel_;
    std::array<QLabel*, 4> statusPanels_{};
    std::unique_ptr<FileDialogs> fileDialogs_;
    std::unique_ptr<MessageDisplay> messageDisplay_;
    KeptRuns keptRuns_;
    ChartContextMenu* chart1Menu_ = nullptr;
    ChartContextMenu* chart2Menu_ = nullptr;
    bool activated_ = false;
    bool surfacePressed_ = false;
    IntegrationScheme scheme_ = IntegrationScheme::SixStage;
    std::unique_ptr<AnalysisPages> analysisPages_;
};

}  // namespace gentrans
