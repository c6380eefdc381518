#include "model/CsvText.h"

#include <charconv>

namespace gentrans {

void AppendShortest(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

CsvText::CsvText(bool withChange) : withChange_(withChange) {
    if (withChange_) text_ += "change,";
    for (std::size_t c = 0; c < ResultColumnNames.size(); ++c) {
        if (c > 0) text_ += ',';
        text_ += ResultColumnNames[c];
    }
    text_ += '\n';
}

void CsvText::appendRun(const ResultTable& results, std::optional<double> changePercent) {
    text_.reserve(text_.size() + results.rowCount() * results.columnCount() * 24);
    for (std::size_t r = 0; r < results.rowCount(); ++r) {
        if (withChange_) {
            AppendShortest(text_, changePercent.value_or(0.0));
            text_ += ',';
        }
        const double* row = results.row(r);
        for (std::size_t c = 0; c < results.columnCount(); ++c) {
            if (c > 0) text_ += ',';
            AppendShortest(text_, row[c]);
        }
        text_ += '\n';
    }
}

}  // namespace gentrans
