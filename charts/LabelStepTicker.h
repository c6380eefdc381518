#pragma once

#include <qcustomplot.h>

namespace gentrans {

// Axis ticker with a desired label increment: labels at every multiple of the step, unless
// that would give more than MaxLabels labels over the visible range, when the step is widened
// to the smallest whole multiple that stays within it. A step that is not a positive finite
// number means automatic labelling.
class LabelStepTicker : public QCPAxisTickerFixed {
public:
    static constexpr double MaxLabels = 200.0;

    LabelStepTicker();

    void setDesiredStep(double step);
    // 0 while the labelling is automatic.
    double desiredStep() const { return automatic_ ? 0.0 : tickStep(); }

protected:
    double getTickStep(const QCPRange& range) override;

private:
    bool automatic_ = true;
};

}  // namespace gentrans
