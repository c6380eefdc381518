/*
 * Reads the measured frequency response of one axis from CSV into complex values.
 * ReadFrequencyResponseCsv gathers the file and passes the text to ParseFrequencyResponseCsv,
 * which works row by row. The first row with content fixes the separator, the decimal mark and the
 * layout for the rest; the layout comes from the header's names or, if that row starts with a
 * number, from the positions. Each accepted row adds one entry to the frequencies, the responses
 * and the line numbers, so these stay in step.
 */
#include "analysis/FrequencyResponseData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "analysis/Comparison.h"
#include "core/AtomicFile.h"

namespace gentrans {
namespace {

constexpr double DegreesPerRadian = 57.29577951308232;
// A test measures a few hundred frequencies; each one costs every evaluation of a fit.
constexpr std::size_t MostFrequencies = 10000;

// Takes off blanks, tabs and quotes in any mixture, so a blank inside the quotes goes too. A
// carriage return is removed only at the end, where a CRLF line leaves it.
std::string_view trimmed(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '"' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() &&
           (field.back() == ' ' || field.back() == '"' || field.back() == '\r' || field.back() == '\t'))
        field.remove_suffix(1);
    return field;
}

// Changes only A to Z, independent of the locale; other bytes, such as those of UTF-8 characters,
// pass unchanged.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The field must be one finite number and nothing else: "12 Hz" fails because from_chars stops at
// the blank, "nan" fails at isfinite. With a decimal comma "0,5" is read as 0.5.
bool parseNumber(std::string_view field, bool decimalComma, double& value) {
    std::string text(trimmed(field));
    if (decimalComma) std::replace(text.begin(), text.end(), ',', '.');
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The fields are returned untrimmed; whoever reads one trims it. Even an empty line gives one
// field, so front() is valid on the result.
std::vector<std::string_view> fieldsOf(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return fields;
        line.remove_prefix(at + 1);
    }
}

// Where each quantity stands in a row.
struct Layout {
    std::size_t fields = 0;
    // The defaults are the order of a row without a header, so layoutByPosition sets only what
    // differs.
    std::size_t frequency = 0, magnitude = 1, phase = 2;
    // Either both are set or neither: the parser tests only sGMagnitude before it reads through
    // sGPhase.
    std::optional<std::size_t> sGMagnitude, sGPhase;
};

std::string place(const std::string& source, int line) { return source + ", line " + std::to_string(line); }

// Columns are found by name, whatever their order or case. Columns with other names are not read,
// but they count in layout.fields, so each row must have them too.
Layout layoutOfHeader(const std::vector<std::string_view>& header, const std::string& source, int line, bool dAxis) {
    const std::string axis = dAxis ? "Ld" : "Lq";
    Layout layout;
    layout.fields = header.size();
    // Goes on after a match, because only a full pass shows that a name appears twice.
    auto find = [&](const std::string& name) -> std::optional<std::size_t> {
        std::optional<std::size_t> at;
        for (std::size_t k = 0; k < header.size(); ++k) {
            if (lowered(trimmed(header[k])) != lowered(name)) continue;
            if (at)
                throw ReferenceFileError(place(source, line) + ", column " + std::to_string(k + 1) + ": " + name +
                                         " appears twice");
            at = k;
        }
        return at;
    };
    auto require = [&](const std::string& name) {
        const std::optional<std::size_t> at = find(name);
        if (!at) throw ReferenceFileError(place(source, line) + ": the header has no column " + name);
        return *at;
    };
    layout.frequency = require("frequency");
    layout.magnitude = require(axis + "_magnitude");
    layout.phase = require(axis + "_phase");
    // On the q axis the sG columns are not looked up; if present, they are ignored like any other
    // extra column.
    if (dAxis) {
        layout.sGMagnitude = find("sG_magnitude");
        layout.sGPhase = find("sG_phase");
        if (layout.sGMagnitude.has_value() != layout.sGPhase.has_value())
            throw ReferenceFileError(place(source, line) + ": the header has only one of sG_magnitude and sG_phase");
    }
    return layout;
}

// Three fields fit either axis, five only the d axis; any other count is refused, since positions
// alone would not tell what the fields mean.
Layout layoutByPosition(std::size_t fields, const std::string& source, int line, bool dAxis) {
    Layout layout;
    layout.fields = fields;
    if (fields == 5 && dAxis) {
        layout.sGMagnitude = 3;
        layout.sGPhase = 4;
    } else if (fields != 3) {
        throw ReferenceFileError(place(source, line) + ": a row without a header holds frequency, magnitude, phase" +
                                 (dAxis ? " and optionally the magnitude and phase of sG" : "") + ", not " +
                                 std::to_string(fields) + " fields");
    }
    return layout;
}

// std::polar expects radians: magnitude 2 at 90 degrees becomes 2j, up to rounding.
std::complex<double> fromPolar(double magnitude, double degrees) {
    return std::polar(magnitude, degrees / DegreesPerRadian);
}

}  // namespace

MeasuredFrequencyResponse ParseFrequencyResponseCsv(std::string_view text, const std::string& source, bool dAxis) {
    // Without this a byte order mark would make the first field unreadable as a number, and a row
    // of measurements would be taken for a header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    MeasuredFrequencyResponse data;
    data.dAxis = dAxis;
    std::optional<Layout> layout;
    char separator = ',';
    bool decimalComma = false;
    int line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        const std::string_view row = text.substr(0, end);
        // Moves on before the row is examined, so that the continue statements below cannot repeat
        // the same row.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view content = trimmed(row);
        // Skipped rows have already been counted, so line stays the number in the file. Quotes are
        // trimmed as well, so a comment that a spreadsheet wrote as "# note" in quotes is also
        // recognised.
        if (content.empty() || content.front() == '#') continue;
        if (!layout) {
            // Whichever of semicolon and tab comes first in this row decides. Without either, the
            // comma separates and numbers need a decimal point.
            const std::size_t mark = row.find_first_of(";\t");
            separator = mark == std::string_view::npos ? ',' : row[mark];
            decimalComma = separator != ',';
            const std::vector<std::string_view> fields = fieldsOf(row, separator);
            // A header names its first column; a row of measurements starts with a frequency.
            double frequency = 0;
            if (!parseNumber(fields.front(), decimalComma, frequency)) {
                layout = layoutOfHeader(fields, source, line, dAxis);
                continue;
            }
            // No continue here: this row is already a measurement and is read below like the
            // others.
            layout = layoutByPosition(fields.size(), source, line, dAxis);
        }
        const std::vector<std::string_view> fields = fieldsOf(row, separator);
        // Tested before the row is added: row 10000 is still accepted, the next one throws.
        if (data.frequency.size() == MostFrequencies)
            throw ReferenceFileError(place(source, line) + ": more than " + std::to_string(MostFrequencies) +
                                     " frequencies");
        // The layout's positions are all below layout->fields, so this check makes the indexing in
        // the two lambdas below valid.
        if (fields.size() != layout->fields)
            throw ReferenceFileError(place(source, line) + ": " + std::to_string(fields.size()) + " fields where " +
                                     std::to_string(layout->fields) + " are expected");
        auto number = [&](std::size_t column) {
            double value = 0;
            if (!parseNumber(fields[column], decimalComma, value))
                throw ReferenceFileError(place(source, line) + ", column " + std::to_string(column + 1) + ": '" +
                                         std::string(trimmed(fields[column])) + "' is not a finite number");
            return value;
        };
        // Adds the sign check to number() and names the quantity in its message. Zero is refused
        // too; phases go through number() alone, as they may be zero or negative.
        auto positive = [&](std::size_t column, const char* what) {
            const double value = number(column);
            if (!(value > 0))
                throw ReferenceFileError(place(source, line) + ", column " + std::to_string(column + 1) + ": the " +
                                         what + " must be positive, not " + std::string(trimmed(fields[column])));
            return value;
        };
        // Rows keep the order of the text; the frequencies are not required to increase. If a
        // later field of the row throws, the whole result is dropped, so no uneven vectors reach
        // the caller.
        data.frequency.push_back(positive(layout->frequency, "frequency"));
        const double magnitude = positive(layout->magnitude, "magnitude");
        data.L.push_back(fromPolar(magnitude, number(layout->phase)));
        if (layout->sGMagnitude) {
            const double sGMagnitude = positive(*layout->sGMagnitude, "magnitude of sG");
            data.sG.push_back(fromPolar(sGMagnitude, number(*layout->sGPhase)));
        }
        // The row's line in the text, which differs from its index as soon as there is a header, a
        // comment or a blank row.
        data.lines.push_back(line);
    }
    if (data.frequency.empty()) throw ReferenceFileError(source + " holds no frequency");
    return data;
}

MeasuredFrequencyResponse ReadFrequencyResponseCsv(const std::string& path, bool dAxis, const ReadLimits& limits) {
    std::string text;
    try {
        BoundedFileReader reader(path, limits);
        for (std::string_view piece;;) {
            const BoundedFileReader::Status status = reader.next(piece);
            if (status == BoundedFileReader::Status::Data) {
                text.append(piece);
                continue;
            }
            if (status == BoundedFileReader::Status::End) break;
            if (status == BoundedFileReader::Status::TooLarge)
                throw ReferenceFileError(FullPath(path) + " is larger than " + std::to_string(limits.maxBytes) +
                                         " bytes");
            if (status == BoundedFileReader::Status::Stalled)
                throw ReferenceFileError("No data from " + FullPath(path));
            // Reached by any status not handled above, so the loop can only go on after Data.
            throw ReferenceFileError("Cannot read file " + FullPath(path));
        }
    } catch (const ReferenceFileError&) {
        // Must precede the handler for Error, its base class, so that the messages built above
        // pass unchanged.
        throw;
    } catch (const Error& e) {
        // Keeps the reader's message but changes the type, so callers need to catch only
        // ReferenceFileError for a file that cannot be read.
        throw ReferenceFileError(e.message());
    }
    // Stands after the try block: parse errors go straight to the caller. The path serves as the
    // source name in their messages.
    return ParseFrequencyResponseCsv(text, path, dAxis);
}

}  // namespace gentrans
