/*
 * Turns data bounds into an axis range, checked before it is set.
 */
#include "charts/AxisFit.h"

#include <qcustomplot.h>

namespace gentrans {

void fitAxis(QCPAxis& axis, const DataBounds& bounds) {
    if (bounds.empty()) {
        return;
    }
    QCPRange range(bounds.lower, bounds.upper);
    if (bounds.lower == bounds.upper) {
        // On an axis from 0 to 4, a lone value 5 gives 3 to 7.
        const double half = axis.range().size() / 2.0;
        range = QCPRange(bounds.lower - half, bounds.upper + half);
    }
    if (QCPRange::validRange(range)) {
        axis.setRange(range);
    }
}

}  // namespace gentrans
