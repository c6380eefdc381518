#include "charts/DisturbanceMarks.h"

#include <qcustomplot.h>

#include "charts/ChartFont.h"

namespace gentrans {

namespace {

// Light enough to read every curve through, warm enough not to pass for a grid line.
const QColor FaultShade(240, 160, 60, 60);
const QColor SlipColour(170, 0, 60);

// x in plot coordinates, y as a fraction of the axis rectangle's height.
void placeAcross(QCPItemPosition& position, QCustomPlot& plot, double key, double heightRatio) {
    position.setAxes(plot.xAxis, plot.yAxis);
    position.setAxisRect(plot.axisRect());
    position.setTypeX(QCPItemPosition::ptPlotCoords);
    position.setTypeY(QCPItemPosition::ptAxisRectRatio);
    position.setCoords(key, heightRatio);
}

}  // namespace

DisturbanceMarks::DisturbanceMarks(QCustomPlot& plot) : plot_(plot) {}

void DisturbanceMarks::show(const std::vector<Interval>& faults, const std::vector<Slip>& slips) {
    for (QCPAbstractItem* item : shades_) plot_.removeItem(item);
    for (QCPAbstractItem* item : lines_) plot_.removeItem(item);
    for (QCPAbstractItem* item : labels_) plot_.removeItem(item);
    shades_.clear();
    lines_.clear();
    labels_.clear();

    for (const Interval& fault : faults) {
        auto* shade = new QCPItemRect(&plot_);
        shade->setLayer(QStringLiteral("grid"));  // behind the curves
        placeAcross(*shade->topLeft, plot_, fault.from, 0.0);
        placeAcross(*shade->bottomRight, plot_, fault.to, 1.0);
        shade->setPen(Qt::NoPen);
        shade->setBrush(FaultShade);
        shades_.push_back(shade);
    }
    for (std::size_t i = 0; i < slips.size(); ++i) {
        const Slip& slip = slips[i];
        auto* line = new QCPItemStraightLine(&plot_);
        placeAcross(*line->point1, plot_, slip.time, 0.0);
        placeAcross(*line->point2, plot_, slip.time, 1.0);
        line->setPen(QPen(QBrush(SlipColour), 1.5, Qt::DashLine));
        lines_.push_back(line);

        auto* label = new QCPItemText(&plot_);
        // Labels of several runs step down so they do not overlap.
        placeAcross(*label->position, plot_, slip.time, 0.01 + 0.06 * static_cast<double>(i));
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setClipToAxisRect(true);
        label->setFont(chartFont(LabelTextPixels));
        label->setColor(SlipColour);
        label->setBrush(QBrush(QColor(255, 255, 255, 220)));
        label->setPadding(QMargins(3, 1, 3, 1));
        label->setText(slip.label);
        labels_.push_back(label);
    }
    plot_.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace gentrans
