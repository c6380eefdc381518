#pragma once

#include <string_view>

namespace gentrans {

// The binary form of the result data that gentrans-cli hands to gentrans-plot (formatting and
// reading millions of numbers as text took longer than drawing them): the line
// ResultColumnsMagic, the line "time,NAME..." naming the columns by their chart series, then for
// each run its row count as an 8-byte unsigned integer followed by the columns one after the
// other, time first, each as row-count doubles (IEEE 754 binary64). Both numbers in the byte
// order of the machine: the file never leaves it. Standard library only, for both programs.
inline constexpr std::string_view ResultColumnsMagic = "gentrans result columns 1";

}  // namespace gentrans
