// The window's handlers apart from the Calculate command.
#include <QFile>
#include <QFileInfo>

#include "model/DataSets.h"
#include "model/InductanceCurves.h"
#include "model/ParameterFile.h"
#include "ui/ComboSelection.h"
#include "ui/ParameterTableModel.h"
#include "ui/TForm1.h"
#include "ui_TForm1.h"

namespace gentrans {

namespace {

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

PreparationOptions TForm1::readPreparationOptions() const
{
    PreparationOptions options;
    if (ui_->RG1_0->isChecked())
        options.problemType = ProblemType::RlcCircuit;
    else if (ui_->RG1_2->isChecked())
        options.problemType = ProblemType::NonlinearGenerator;
    else
        options.problemType = ProblemType::LinearGenerator;
    options.separateWork = SelectedItem(*ui_->ComboBox2) == 0;
    options.dqSameNonlinearity = ui_->Nonlin_dq_the_same->isChecked();
    return options;
}

void TForm1::ComboBox1Change()
{
    // Only "Runge-Kutta order 4" selects the four-stage scheme; no selection keeps six stages.
    scheme_ = SelectedItem(*ui_->ComboBox1) == 0 ? IntegrationScheme::FourStage : IntegrationScheme::SixStage;
}

void TForm1::ComboBox3Change()
{
    runHandler([this] {
        commitPendingEdit();
        LoadDataSet(table_, SelectedItem(*ui_->ComboBox3) + 1);  // item 0 is data set 1
        refreshDataGrid();
    });
}

void TForm1::Save_ParametersClick()
{
    runHandler([this] {
        commitPendingEdit();
        const std::optional<QString> path = fileDialogs_->getSaveFileName(this);
        if (path)
            WriteParameterFile(table_, localPath(*path));
    });
}

void TForm1::Read_ParametersClick()
{
    runHandler([this] {
        commitPendingEdit();
        const std::optional<QString> chosen = fileDialogs_->getOpenFileName(this);
        if (chosen)
            readParameters(*chosen);
    }, true);
}

void TForm1::FileDropped(const QString& path)
{
    runHandler([this, &path] {
        commitPendingEdit();
        readParameters(path);
    }, true);
}

void TForm1::readParameters(const QString& chosen)
{
    const QString path = QFileInfo(chosen).absoluteFilePath();
    // The status names the file only once it has been read: a failed read changed nothing.
    ReadParameterFile(table_, localPath(path));
    setStatusPanel(2, QStringLiteral("data from file: ") + path);
}

void TForm1::CheckBox1Click()
{
    runHandler([this] {
        commitPendingEdit();
        ApplyDataControl(state_, table_, readPreparationOptions(), ui_->CheckBox1->isChecked());
    }, true);
}

void TForm1::Button3Click()
{
    runHandler([this] {
        commitPendingEdit();
        InductanceChart& chart = *ui_->Chart2;
        for (int s = 0; s < chart.seriesCount(); ++s)
            chart.ClearSeries(s);
        const InductanceCurves curves = ShowInductances(state_, table_, readPreparationOptions());
        chart.setLabelSteps(0.1, 0.25);
        for (std::size_t i = 0; i < curves.x.size(); ++i)
            chart.addPoint(0, curves.x[i], curves.ladr[i]);
        for (std::size_t i = 0; i < curves.x.size(); ++i)
            chart.addPoint(1, curves.x[i], curves.laqr[i]);
    }, true);
}

void TForm1::CBClick(int n)
{
    runHandler([this, n] {
        auto* box = findChild<QCheckBox*>(QStringLiteral("CB%1").arg(n));
        if (box->isChecked())
            ui_->Chart1->PlotResultColumn(state_.StoredResults, n, n);
        else
            ui_->Chart1->ClearSeries(n);
    });
}

void TForm1::clear_chartsClick()
{
    ui_->Chart1->ClearAllSeries();
}

void TForm1::Show_LegendClick()
{
    ui_->Chart1->setLegendVisible(ui_->Show_Legend->isChecked());
}

void TForm1::TrackBar1Change()
{
    ui_->TrackBar1->setToolTip(QString::number(ui_->TrackBar1->value()) + QStringLiteral(" procent"));
}

void TForm1::TrackBar2Change()
{
    ui_->TrackBar2->setToolTip(QString::number(ui_->TrackBar2->value()) + QStringLiteral(" seconds"));
}

}  // namespace gentrans
