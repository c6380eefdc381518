/*
 * Holds the header texts and the grid of parameter cells, with the check that keeps control
 * characters out. Storage grows when a cell is written and is separate from the column and row
 * counts, which only say how much is shown. Reading outside the storage gives empty text, so
 * callers need no bounds check before cell().
 */
#include "model/ParameterTable.h"

#include <cstdio>

#include "core/Error.h"

namespace gentrans {

// The position is the column number, and the numbers inside the texts agree with it ("31. Lad" is
// column 31); inserting or removing an entry would shift all later columns.
const std::array<std::string_view, GeneratorColumnCount> GeneratorHeaders = {
    "Name",      "Sn",           "Pn",          "Un",      "In",      "cosfin",    "fn",         "p",
    "etan",      "***",          "Uwn",         "Iwn",     "Iw0",     "Iwz",       "cw",         "ksi",
    "16. Us",    "17. fs",       "b",           "***",     "J",       "D",         "Tmr",        "***",
    "***",       "***",          "***",         "***",     "***",     "***",       "model type", "31. Lad",
    "32. Laq",   "33. Ls",       "34. R",       "35. Lsf", "36. Rf",  "37. LD1",   "38. RD1",    "39. Lsf1",
    "40. LD2",   "41. RD2",      "42. Lsf2",    "43. LQ1", "44. RQ1", "45. Lsmf1", "46. LQ2",    "47. RQ2",
    "48. Lsmf2", "49. LQ3",      "50. RQ3",     "kF [-]",  "K [-]",   "TI [s]",    "TD [s]",     "Tw1 [s]",
    "Tw2 [s]",   "Ug_zad_r [-]", "Xtraf_r [-]", "wzb stat"};

const std::array<std::string_view, RlcColumnCount> RlcHeaders = {"  U=", "  R=", "  L=", "  C=", "  q0=", "  I0="};

std::size_t ControlCharacterAt(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 128 up would be negative and pass as control characters
        // without this cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 32 && byte != '\t') || byte == 127) return i;
    }
    return std::string_view::npos;
}

std::string ControlCharacterText(char byte) {
    char code[8];
    // Going through unsigned char keeps the value within two hex digits, so the text fits the
    // buffer.
    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
    return code;
}

void CheckCellText(int column, std::string_view text) {
    const std::size_t at = ControlCharacterAt(text);
    if (at == std::string_view::npos) return;
    throw Error("Column " + std::to_string(column) + ": a parameter text holds no control character, not " +
                ControlCharacterText(text[at]) + " at character " + std::to_string(at + 1));
}

ParameterTable::ParameterTable() : columns_(GeneratorColumnCount), rows_(2) {}

void ParameterTable::setColumnCount(int count) { columns_ = count < 1 ? 1 : count; }

void ParameterTable::setRowCount(int count) { rows_ = count < 1 ? 1 : count; }

const std::string& ParameterTable::cell(int column, int row) const {
    // The result is a reference, so the empty text must outlive the call. References to stored
    // cells may dangle once setCell grows the grid.
    static const std::string empty;
    if (row < 0 || column < 0 || row >= static_cast<int>(cells_.size())) return empty;
    const auto& cells = cells_[static_cast<std::size_t>(row)];
    if (column >= static_cast<int>(cells.size())) return empty;
    return cells[static_cast<std::size_t>(column)];
}

void ParameterTable::setCell(int column, int row, std::string text) {
    // A negative position is ignored without an error, even if the text would fail the check.
    if (row < 0 || column < 0) return;
    // Checked before any resize, so a refused text leaves the grid as it was.
    CheckCellText(column, text);
    if (row >= static_cast<int>(cells_.size())) cells_.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = cells_[static_cast<std::size_t>(row)];
    // Each row grows on its own, so rows may differ in length; the shown counts stay unchanged.
    if (column >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = std::move(text);
}

void ParameterTable::writeGeneratorHeaders() {
    for (int c = 0; c < GeneratorColumnCount; ++c)
        setCell(c, 0, std::string(GeneratorHeaders[static_cast<std::size_t>(c)]));
}

}  // namespace gentrans
