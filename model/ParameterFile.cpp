#include "model/ParameterFile.h"

#include <optional>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "core/BoundedFileReader.h"
#include "core/Error.h"
#include "model/NumberText.h"

namespace gentrans {
namespace {

constexpr std::string_view CountLabel = "Liczba parametrow dla modelu  =";
constexpr std::size_t MaxLineLength = 999;
constexpr int MaxColumnCount = 1000;

// Reads lines of at most 999 characters; the rest of a longer line is skipped so the
// following lines stay in step. A file that ends before a line, or breaks the limits, ends the
// reading with a message naming that line.
class LineReader {
public:
    LineReader(const std::string& path, const ReadLimits& limits) : path_(path), limits_(limits), file_(path, limits) {}

    // Nothing once the file has ended.
    std::optional<std::string> next() {
        ++number_;
        std::string line;
        bool truncated = false;
        bool any = false;
        for (;;) {
            if (rest_.empty() && !refill()) {
                if (!any) return std::nullopt;
                break;
            }
            any = true;
            const std::size_t end = rest_.find('\n');
            const std::string_view part = rest_.substr(0, end);
            const std::size_t room = MaxLineLength - line.size();
            line.append(part.substr(0, room));
            truncated = truncated || part.size() > room;
            if (end != std::string_view::npos) {
                rest_.remove_prefix(end + 1);
                break;
            }
            rest_ = {};
        }
        if (!truncated && !line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

    // The value line of the next label/value pair.
    std::optional<std::string> nextValue() {
        if (!next()) return std::nullopt;
        return next();
    }

    // The value line of the next pair, which the file must hold; a control character in it
    // (a stray line end of an edited file) is refused rather than read into a cell.
    std::string requiredValue() {
        std::optional<std::string> value = nextValue();
        if (!value) throw Error("Read beyond end of file (line " + std::to_string(number_) + ")");
        const std::size_t at = ControlCharacterAt(*value);
        if (at != std::string::npos)
            throw Error("Line " + std::to_string(number_) + ", column " + std::to_string(at + 1) + " of " +
                        FullPath(path_) + ": a parameter text holds no control character, not " +
                        ControlCharacterText((*value)[at]));
        return *value;
    }

private:
    bool refill() {
        if (atEnd_) return false;
        switch (file_.next(rest_)) {
            case BoundedFileReader::Status::Data:
                return true;
            case BoundedFileReader::Status::End:
                atEnd_ = true;
                return false;
            case BoundedFileReader::Status::TooLarge:
                throw Error("Line " + std::to_string(number_) + " of " + FullPath(path_) + " does not end within " +
                            sizeText(limits_.maxBytes));
            case BoundedFileReader::Status::Stalled:
                throw Error("No data from " + FullPath(path_) + " for line " + std::to_string(number_));
            case BoundedFileReader::Status::Failed:
                break;
        }
        throw Error("Cannot read file " + FullPath(path_));
    }

    static std::string sizeText(std::size_t bytes) {
        constexpr std::size_t MiB = std::size_t{1} << 20;
        return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes) + " bytes";
    }

    std::string path_;
    ReadLimits limits_;
    BoundedFileReader file_;
    std::string_view rest_;
    bool atEnd_ = false;
    int number_ = 0;
};

}  // namespace

void WriteParameterFile(const ParameterTable& table, const std::string& path) {
    WriteFileAtomically(path, ParameterFileText(table));
}

std::string ParameterFileText(const ParameterTable& table) {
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
        // The two marker texts are written as they stand, so that they read back as themselves.
        line(value == InfinityText || value == ZeroText ? value : "     " + value);
    }
    return text;
}

void ReadParameterFile(ParameterTable& table, const std::string& path, const ReadLimits& limits) {
    LineReader reader(path, limits);
    // Everything is read before the table changes: a file that fails leaves every cell as it was.
    // A file too short for its count line has an empty count.
    const std::string countText = reader.nextValue().value_or(std::string());
    const auto atLine = [](int number) { return " (line " + std::to_string(number) + ")"; };
    int count = 0;
    if (!TryParseInteger(countText, count)) throw Error("'" + countText + "' is not a valid integer value" + atLine(2));
    if (count > MaxColumnCount) throw Error("'" + countText + "' is not a valid column count" + atLine(2));
    if (count < 1) count = 1;

    std::vector<std::string> values;
    values.reserve(static_cast<std::size_t>(count));
    values.push_back(reader.requiredValue());
    for (int c = 1; c < count; ++c) {
        std::string value = reader.requiredValue();
        double number = 0.0;
        if (value != InfinityText && TryParseNumber(value, number)) value = FormatGeneral(number, 15);
        values.push_back(std::move(value));
    }
    table.setColumnCount(count);
    for (int c = 0; c < count; ++c) table.setCell(c, 1, std::move(values[static_cast<std::size_t>(c)]));
}

void ReadParameterFile(ParameterTable& table, const std::string& path) { ReadParameterFile(table, path, ReadLimits{}); }

}  // namespace gentrans
