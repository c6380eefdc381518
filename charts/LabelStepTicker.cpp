#include "charts/LabelStepTicker.h"

#include <cmath>

namespace gentrans {

LabelStepTicker::LabelStepTicker() { setScaleStrategy(ssNone); }

void LabelStepTicker::setDesiredStep(double step) {
    automatic_ = !(std::isfinite(step) && step > 0.0);
    if (!automatic_) {
        setTickStep(step);
    }
}

double LabelStepTicker::getTickStep(const QCPRange& range) {
    if (automatic_) {
        return QCPAxisTicker::getTickStep(range);
    }
    const double step = tickStep();
    const double labels = range.size() / step;
    if (labels <= MaxLabels) {
        return step;
    }
    const double widened = step * std::ceil(labels / MaxLabels);
    // A step so small that it cannot be widened to a finite one is as good as none.
    return std::isfinite(widened) ? widened : QCPAxisTicker::getTickStep(range);
}

}  // namespace gentrans
