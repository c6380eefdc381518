#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace gentrans {

inline constexpr int GeneratorColumnCount = 60;
inline constexpr int RlcColumnCount = 6;

// Texts of the value row with a fixed meaning; compared exactly, blanks included.
inline constexpr std::string_view ZeroText = "     zero";
inline constexpr std::string_view InfinityText = "  infinity";

// Header row of the generator layout, column by column.
extern const std::array<std::string_view, GeneratorColumnCount> GeneratorHeaders;
// Header row that preparing the RLC circuit writes into columns 0 to 5.
extern const std::array<std::string_view, RlcColumnCount> RlcHeaders;

// Where the first control character of text stands (a byte below 32 but the tab, which keeps to
// its line, or 127), or npos.
std::size_t ControlCharacterAt(std::string_view text);
// The byte as a message shows it: "\\x0A".
std::string ControlCharacterText(char byte);

// Throws Error("Column N: a parameter text holds no control character, not \xNN at character K")
// when text holds one (K counted from 1).
void CheckCellText(int column, std::string_view text);

// The grid of text cells that holds the parameters: row 0 the headers, row 1 the values,
// row 2 the check row of data control. Cells are addressed (column, row) from 0.
// Changing a count never clears a cell: hidden texts come back when the count grows.
class ParameterTable {
public:
    ParameterTable();  // 60 columns, 2 rows, all cells empty

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    // Counts below 1 become 1.
    void setColumnCount(int count);
    void setRowCount(int count);

    // Any cell, shown or hidden; a cell never written reads as empty text.
    const std::string& cell(int column, int row) const;
    // Throws CheckCellText's Error for a text with a control character: a line end in a cell
    // would shift every later line of a parameter file.
    void setCell(int column, int row, std::string text);

    void writeGeneratorHeaders();

private:
    int columns_;
    int rows_;
    std::vector<std::vector<std::string>> cells_;  // [row][column], grown on write
};

}  // namespace gentrans
