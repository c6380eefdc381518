#include "ui/ModesPage.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/ShownNumber.h"

namespace gentrans {

ModesPage::ModesPage(QWidget* parent)
    : QWidget(parent),
      calculate_(new QPushButton(QStringLiteral("Calculate modes"), this)),
      jacobian_(new QLabel(this)),
      table_(new QTableWidget(0, 6, this)),
      plane_(new QCustomPlot(this))
{
    setObjectName(QStringLiteral("ModesPage"));
    calculate_->setObjectName(QStringLiteral("ModesCalculate"));
    table_->setHorizontalHeaderLabels({QStringLiteral("real [1/s]"), QStringLiteral("imag [1/s]"), QStringLiteral("f [Hz]"),
                                       QStringLiteral("damping"), QStringLiteral("tau [s]"), QStringLiteral("dominant states")});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    plane_->xAxis->setLabel(QStringLiteral("real part [1/s]"));
    plane_->yAxis->setLabel(QStringLiteral("imaginary part [1/s]"));
    plane_->setMinimumSize(300, 250);

    auto* top = new QHBoxLayout;
    top->addWidget(calculate_);
    top->addWidget(jacobian_);
    top->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(table_, 3);
    middle->addWidget(plane_, 2);
    layout_ = new QVBoxLayout(this);
    layout_->addLayout(top);
    layout_->addLayout(middle, 3);
}

void ModesPage::addPanel(QWidget* panel)
{
    layout_->addWidget(panel, 2);
}

void ModesPage::showModes(const SmallSignalModel& linear)
{
    jacobian_->setText(QStringLiteral("Jacobian: %1, checked to %2")
                           .arg(linear.analyticJacobian ? QStringLiteral("analytic") : QStringLiteral("central differences"))
                           .arg(ShownNumber(linear.jacobianDiscrepancy)));
    table_->setRowCount(static_cast<int>(linear.modes.size()));
    QVector<double> re, im, emRe, emIm;
    for (int r = 0; r < static_cast<int>(linear.modes.size()); ++r) {
        const Mode& m = linear.modes[static_cast<std::size_t>(r)];
        const bool em = r == linear.electromechanicalMode;
        const double values[] = {m.eigenvalue.real(), m.eigenvalue.imag(), m.frequencyHz, m.dampingRatio, m.timeConstant};
        for (int c = 0; c < 5; ++c) table_->setItem(r, c, new QTableWidgetItem(ShownNumber(values[c])));
        table_->setItem(r, 5, new QTableWidgetItem(QString::fromStdString(m.dominantStates) +
                                                   (em ? QStringLiteral("  (electromechanical)") : QString())));
        for (double sign : {1.0, -1.0}) {
            if (sign < 0 && m.eigenvalue.imag() == 0) continue;
            (em ? emRe : re).push_back(m.eigenvalue.real());
            (em ? emIm : im).push_back(sign * m.eigenvalue.imag());
        }
    }
    plane_->clearGraphs();
    auto scatter = [this](const QVector<double>& x, const QVector<double>& y, const QColor& colour) {
        QCPGraph* graph = plane_->addGraph();
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, colour, 9));
        graph->setData(x, y);
    };
    scatter(re, im, Qt::blue);
    scatter(emRe, emIm, Qt::red);
    plane_->rescaleAxes();
    plane_->xAxis->scaleRange(1.1);
    plane_->yAxis->scaleRange(1.1);
    plane_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace gentrans
