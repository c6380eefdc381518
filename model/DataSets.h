#pragma once

#include <array>
#include <string_view>

#include "model/ParameterTable.h"

namespace gentrans {

using DataSet = std::array<std::string_view, GeneratorColumnCount>;

// The two built-in 200 MW-class generators, value texts verbatim.
extern const DataSet DataSet1;
extern const DataSet DataSet2;

// Writes data set `number` (1 or 2) into the value row, all 60 columns, whatever the column
// count; any other number changes nothing.
void LoadDataSet(ParameterTable& table, int number);

}  // namespace gentrans
