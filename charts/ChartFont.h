#pragma once

#include <QFont>

class QCustomPlot;

namespace gentrans {

// Text of the charts is sized in pixels, not points: a chart laid out on screen and replayed
// into a device of another resolution (a metafile) must keep its text at the laid-out size.
inline constexpr int FootTextPixels = 12;  // 9 pt at 96 pixels per inch
inline constexpr int LabelTextPixels = 11;

// Arial where it is installed, else a face with the same metrics.
QFont chartFont(int pixelSize);

// Gives the axes' labels and the legend the chart face at LabelTextPixels.
void useChartFonts(QCustomPlot& plot);

}  // namespace gentrans
