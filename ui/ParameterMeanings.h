#pragma once

#include <array>

#include <QString>

#include "model/ParameterTable.h"

namespace gentrans {

// What the value of a parameter column means, with its unit in brackets where it has one
// ("rated frequency [Hz]"), for the table's header tooltips; empty beyond the layout's columns.
QString ParameterMeaning(int column, bool rlc);
// The unit of a generator column ("rel.", "s", "–" for a plain number); empty beyond the layout's columns.
QString ParameterUnit(int column);

}  // namespace gentrans
