#pragma once

#include <cmath>
#include <string>

#include <QRegularExpression>
#include <QString>

#include "model/NumberText.h"

namespace gentrans {

// A computed number as the window shows it: the general format with 6 significant digits and
// the decimal comma of the table's texts.
inline QString ShownNumber(double value) { return QString::fromStdString(FormatGeneral(value, 6)); }

// The same, with values below 1e-12 of scale (the largest of the quantities shown together)
// shown as 0: they are the rounding of a computation, not a result.
inline QString ShownNumber(double value, double scale) {
    return std::abs(value) < 1e-12 * std::abs(scale) ? QStringLiteral("0") : ShownNumber(value);
}

// A text of the model's for the window: every decimal point between digits becomes a comma;
// points in words ("rel.") stay.
inline QString WithDecimalCommas(const std::string& text) {
    static const QRegularExpression decimalPoint(QStringLiteral("(\\d)\\.(\\d)"));
    return QString::fromStdString(text).replace(decimalPoint, QStringLiteral("\\1,\\2"));
}

}  // namespace gentrans
