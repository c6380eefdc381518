#pragma once

#include <memory>

class QWidget;

namespace gentrans {

class FileDialogs;
class InductanceChart;
class KeptRuns;
class ResultChart;

// Taking results out of the window: the metafile of either chart ("save chart", "Save Chart"),
// the pictures and results of the charts' context menus. Failures are thrown for the window's
// message box.
class ChartExportActions {
public:
    // chart: 1 for Chart1 (results), 2 for Chart2 (inductances).
    ChartExportActions(QWidget& window, ResultChart& results, InductanceChart& inductances,
                       const std::unique_ptr<FileDialogs>& dialogs, const KeptRuns& keptRuns);

    void exportMetafile(int chart);
    void savePicture(int chart);
    void copyPicture(int chart);
    void saveResults();
    void copyResults();

private:
    QWidget& window_;
    ResultChart& results_;
    InductanceChart& inductances_;
    const std::unique_ptr<FileDialogs>& dialogs_;
    const KeptRuns& keptRuns_;
};

}  // namespace gentrans
