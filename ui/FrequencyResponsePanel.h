#pragma once

#include <QWidget>

#include "analysis/FrequencyResponse.h"
#include "ui/TestBenchPage.h"

class QCustomPlot;
class QPushButton;

namespace gentrans {

// The standstill frequency response of the window's table: Bode plots of Ld(jw), Lq(jw) and
// sG(jw) over 0.001 to 1000 Hz, ten points a decade, as gentrans-cli --ssfr lists them.
class FrequencyResponsePanel : public QWidget {
    Q_OBJECT
public:
    FrequencyResponsePanel(const TestBenchContext& context, QWidget* parent = nullptr);

    void showResponse(const FrequencyResponse& response);

    QPushButton* calculateButton() const { return calculate_; }
    QCustomPlot* magnitudePlot() const { return magnitude_; }
    QCustomPlot* phasePlot() const { return phase_; }

private:
    TestBenchContext context_;
    QPushButton* calculate_;
    QCustomPlot* magnitude_;
    QCustomPlot* phase_;
};

}  // namespace gentrans
