#pragma once

#include <QString>

#include "model/InductanceCurves.h"
#include "plot/PlotData.h"

namespace gentrans {

// The window's charts at their client sizes, saved as the window's "save chart" does (one pixel
// less each way, the format by suffix, a complete file or none). Throw Error.

// Each run's columns on the result chart's series of the same title, in increasing series order.
void SaveResultChart(const ResultCurves& curves, const QString& path);
// "Show Inductances": the two characteristics with the window's label steps.
void SaveInductanceChart(const InductanceCurves& curves, const QString& path);

}  // namespace gentrans
