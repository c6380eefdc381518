#pragma once

#include <optional>
#include <vector>

#include <QString>

class QCPItemRect;
class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;

namespace gentrans {

// The disturbance of the drawn runs on a chart: its fault intervals shaded behind the curves
// across the whole height of the plot, and pole slips as vertical lines labelled at the top.
// Plot items, so pictures and metafiles of the chart hold them too; never in the legend and
// never counted when the axes are fitted.
class DisturbanceMarks {
public:
    explicit DisturbanceMarks(QCustomPlot& plot);

    struct Interval {
        double from;
        double to;
    };
    struct Slip {
        double time;
        QString label;  // "pole slip at t = 1,234 s"
    };

    // Replace what is shown; empty lists remove it.
    void show(const std::vector<Interval>& faults, const std::vector<Slip>& slips);
    void clear() { show({}, {}); }

    const std::vector<QCPItemRect*>& faultShades() const { return shades_; }
    const std::vector<QCPItemStraightLine*>& slipLines() const { return lines_; }
    const std::vector<QCPItemText*>& slipLabels() const { return labels_; }

private:
    QCustomPlot& plot_;
    std::vector<QCPItemRect*> shades_;
    std::vector<QCPItemStraightLine*> lines_;
    std::vector<QCPItemText*> labels_;
};

}  // namespace gentrans
