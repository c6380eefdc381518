#pragma once

#include <QString>

#include "model/NumberText.h"

namespace gentrans {

// A computed number as the window shows it: the general format with 6 significant digits and
// the decimal comma of the table's texts.
inline QString ShownNumber(double value) { return QString::fromStdString(FormatGeneral(value, 6)); }

}  // namespace gentrans
