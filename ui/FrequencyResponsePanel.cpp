/*
 * Computes the standstill frequency response when the button is pressed and draws magnitude and
 * phase side by side. The click handler builds a ModelEvaluation from the current table and
 * settings, so a later edit of the table shows only after another click. showResponse can also be
 * called on its own with a finished response.
 */
#include "ui/FrequencyResponsePanel.h"

#include <qcustomplot.h>

#include <complex>
#include <iterator>
#include <utility>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ModelEvaluation.h"
#include "ui/TestBenchWidgets.h"

namespace gentrans {

FrequencyResponsePanel::FrequencyResponsePanel(const TestBenchContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      calculate_(new QPushButton(QStringLiteral("Calculate the frequency response"), this)) {
    setObjectName(QStringLiteral("FrequencyResponsePanel"));
    calculate_->setObjectName(QStringLiteral("FrequencyResponseCalculate"));
    calculate_->setToolTip(
        QStringLiteral("The circuit at standstill, unsaturated: Ld(jw) and Lq(jw) in per unit, "
                       "sG(jw) the field current per unit of stator current"));
    magnitude_ = MakeBenchPlot(this, QStringLiteral("FrequencyResponseMagnitude"), QStringLiteral("frequency [Hz]"),
                               QStringLiteral("magnitude [p.u.]"), context_);
    phase_ = MakeBenchPlot(this, QStringLiteral("FrequencyResponsePhase"), QStringLiteral("frequency [Hz]"),
                           QStringLiteral("phase [°]"), context_);
    // The grid spans six decades, which a linear axis would crowd at the left edge.
    for (QCustomPlot* plot : {magnitude_, phase_}) MakeLogarithmic(*plot->xAxis);

    auto* top = new QHBoxLayout;
    top->addWidget(calculate_);
    top->addStretch();
    auto* plots = new QHBoxLayout;
    plots->addWidget(magnitude_, 1);
    plots->addWidget(phase_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(plots, 1);

    connect(calculate_, &QPushButton::clicked, this, [this] {
        context_.runHandler([this] {
            const ModelEvaluation model(context_.table, context_.readSettings());
            // From 0.001 to 1000 Hz are 6 decades, at 10 points each 60 steps of a factor of about
            // 1.26.
            showResponse(StandstillFrequencyResponse(model, LogFrequencyGrid(0.001, 1000, 10)));
        });
    });
}

void FrequencyResponsePanel::showResponse(const FrequencyResponse& response) {
    const QVector<double> f(response.frequency.begin(), response.frequency.end());
    // Pointers avoid copying the lists. Each list must have one value per frequency, in the same
    // order, and position k picks the same colour in both plots.
    const std::pair<const char*, const std::vector<std::complex<double>>*> curves[] = {
        {"Ld", &response.Ld}, {"Lq", &response.Lq}, {"sG", &response.sG}};
    // Without this a second calculation would draw its curves on top of the first.
    magnitude_->clearGraphs();
    phase_->clearGraphs();
    for (std::size_t k = 0; k < std::size(curves); ++k) {
        QVector<double> magnitude, phase;
        for (std::complex<double> value : *curves[k].second) {
            magnitude.push_back(MagnitudeOf(value));
            phase.push_back(PhaseDegreesOf(value));
        }
        const QString name = QString::fromLatin1(curves[k].first);
        AddBenchGraph(*magnitude_, QStringLiteral("|%1|").arg(name), BenchColours[k], f, magnitude);
        AddBenchGraph(*phase_, name, BenchColours[k], f, phase);
    }
    FitBenchPlot(*magnitude_);
    FitBenchPlot(*phase_);
}

}  // namespace gentrans
