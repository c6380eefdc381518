#include "model/ParameterFile.h"

#include <fstream>
#include <string_view>

#include "core/Error.h"
#include "core/AtomicFile.h"
#include "model/NumberText.h"

namespace gentrans {
namespace {

constexpr std::string_view CountLabel = "Liczba parametrow dla modelu  =";
constexpr std::size_t MaxLineLength = 999;
constexpr int MaxColumnCount = 1000;

// Reads lines of at most 999 characters; the rest of a longer line is skipped so the
// following lines stay in step. After the end of the file every line reads as empty.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    std::string next() {
        std::string line;
        bool truncated = false;
        char c = 0;
        while (in_.get(c)) {
            if (c == '\n') break;
            if (line.size() < MaxLineLength) line += c;
            else truncated = true;
        }
        if (!truncated && !line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    // The value line of the next label/value pair.
    std::string nextValue() {
        next();
        return next();
    }

private:
    std::istream& in_;
};

}  // namespace

void WriteParameterFile(const ParameterTable& table, const std::string& path) {
    std::string text;
    auto line = [&text](std::string_view content) {
        text += content;
        text += "\r\n";
    };
    const int columns = table.columnCount();
    line(CountLabel);
    line(std::to_string(columns));
    line(table.cell(0, 0) + " =");
    line(table.cell(0, 1));
    for (int c = 1; c < columns; ++c) {
        line(table.cell(c, 0) + " =");
        const std::string& value = table.cell(c, 1);
        line(value == InfinityText ? value : "     " + value);
    }
    WriteFileAtomically(path, text);
}

void ReadParameterFile(ParameterTable& table, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Cannot open file " + FullPath(path));
    LineReader reader(in);

    const std::string countText = reader.nextValue();
    int count = ParseInteger(countText);
    if (count > MaxColumnCount) throw Error("'" + countText + "' is not a valid column count");
    if (count < 1) count = 1;

    table.setColumnCount(count);
    table.setCell(0, 1, reader.nextValue());
    for (int c = 1; c < count; ++c) {
        std::string value = reader.nextValue();
        double number = 0.0;
        if (value != InfinityText && TryParseNumber(value, number)) value = FormatGeneral(number, 15);
        table.setCell(c, 1, std::move(value));
    }
}

}  // namespace gentrans
