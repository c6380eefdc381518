/*
 * Builds a page with a parameter table beside a text report and fills both from results handed in.
 * The constructor creates the widgets and layouts once; afterwards each show method replaces the
 * content of its own widget and leaves the other as it was. The page calculates nothing itself:
 * the button is reached through calculateButton(), and the check box is read through
 * startFromOperatingPoint().
 */
#include "ui/MachinePage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/ShownNumber.h"

namespace gentrans {

MachinePage::MachinePage(QWidget* parent)
    : QWidget(parent),
      calculate_(new QPushButton(QStringLiteral("Calculate parameters and operating point"), this)),
      table_(new QTableWidget(0, 4, this)),
      report_(new QPlainTextEdit(this)),
      start_(new QCheckBox(QStringLiteral("Start from the operating point"), this)) {
    setObjectName(QStringLiteral("MachinePage"));
    calculate_->setObjectName(QStringLiteral("MachineCalculate"));
    start_->setObjectName(QStringLiteral("StartFromOperatingPoint"));
    table_->setObjectName(QStringLiteral("StandardParameterTable"));
    report_->setObjectName(QStringLiteral("OperatingPointText"));
    // One title and tooltip per column, in the order in which showStandardParameters fills the
    // cells. The number of entries has to match the column count given to table_ and the bound of
    // the loop below.
    const std::pair<const char*, const char*> headings[] = {
        {"parameter",
         "reactances X in per unit of the rated impedance, time constants T in seconds; "
         "' transient, '' subtransient, ''' third order; 0 open circuit"},
        {"unit", "rel.: per unit; s: seconds"},
        {"exact",
         "exact: the time constants are the poles and zeros of the axis' operational inductance with "
         "all rotor circuits acting together, the reactances its partial fractions"},
        {"classical",
         "classical: one rotor circuit at a time, the circuits before it taken as ideal short "
         "circuits and those after it as open (the textbook formulas)"},
    };
    for (int c = 0; c < 4; ++c) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(headings[c].first));
        item->setToolTip(QString::fromUtf8(headings[c].second));
        table_->setHorizontalHeaderItem(c, item);
    }
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report_->setReadOnly(true);
    report_->setFont(QFont(QStringLiteral("monospace")));

    auto* top = new QHBoxLayout;
    top->addWidget(calculate_);
    top->addWidget(start_);
    top->addStretch();
    auto* middle = new QHBoxLayout;
    // Stretch 2 against 3 shares the width between table and report in that proportion.
    middle->addWidget(table_, 2);
    middle->addWidget(report_, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
}

void MachinePage::showStandardParameters(const MachineStandardParameters& parameters) {
    const std::vector<StandardParameterRow> rows = StandardParameterRows(parameters);
    // Setting the row count drops surplus rows of an earlier call, and setItem deletes the item it
    // replaces, so the table is refilled without being cleared first.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const StandardParameterRow& row = rows[static_cast<std::size_t>(r)];
        table_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.name)));
        table_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.unit)));
        // The two ways agree to rounding where they must; a difference of 1e-21 is that rounding.
        const double scale = std::max(std::abs(row.exact), std::abs(row.classical));
        // Both cells of a row get the same scale, the larger magnitude of the two: with 0.3 in one
        // column and 1e-21 in the other, both are formatted against 0.3.
        table_->setItem(r, 2, new QTableWidgetItem(ShownNumber(row.exact, scale)));
        table_->setItem(r, 3, new QTableWidgetItem(ShownNumber(row.classical, scale)));
    }
    table_->resizeColumnsToContents();
}

void MachinePage::showOperatingPoint(const QString& report) { report_->setPlainText(report); }

bool MachinePage::startFromOperatingPoint() const { return start_->isChecked(); }

}  // namespace gentrans
