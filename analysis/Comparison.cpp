/*
 * Reads reference curves from CSV text and measures how far a run deviates from them.
 * ReadReferenceCsv collects the file piece by piece and hands the whole text to ParseReferenceCsv,
 * which settles separator and columns from the header before it reads any number.
 * CompareWithReference builds on what the parser enforces: finite numbers, strictly increasing
 * times and one value per curve and time. While parsing, lines and fields are views into the text;
 * the returned curves hold numbers of their own. Input that is refused ends in a
 * ReferenceFileError, with no partial result.
 */
#include "analysis/Comparison.h"

#include "core/BoundedFileReader.h"
#include "model/ResultLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/AtomicFile.h"
#include "core/BoundedFileReader.h"

namespace gentrans {
namespace {

// Blanks go first, then one pair of quotes, so blanks inside the quotes stay part of the field.
// The size test keeps a lone quote from counting as both the opening and the closing one. The
// result is a view into the caller's text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Gives one field more than there are separators: "1,,2" has three, the middle one empty. Quotes
// are stripped only after the cut, so they do not protect a separator.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        fields.push_back(
            trim(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// Works on a copy because from_chars accepts neither a decimal comma nor a leading plus. The whole
// field has to be used up, which refuses "1.5s", and isfinite refuses the "inf" and "nan" that
// from_chars would take. After a false return, value may still have been overwritten, as by "12x".
bool parseNumber(std::string_view field, bool decimalComma, double& value) {
    std::string text(field);
    if (decimalComma)
        for (char& c : text)
            if (c == ',') c = '.';
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Used for times in messages: with all their digits, two times that differ only in the last place
// do not look equal.
std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Whole multiples of 2^20 are given in MiB: 67108864 reads "64 MiB", while 1000 reads "1000
// bytes".
std::string sizeText(std::size_t bytes) {
    constexpr std::size_t MiB = std::size_t{1} << 20;
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

ReferenceCurves ParseReferenceCsv(std::string_view text, const std::string& source) {
    // Builds the error and leaves the throw to the caller, so that the end of the control flow is
    // visible there. Column 0 stands for an error of the whole line and is not printed.
    auto fail = [&](std::size_t line, std::size_t column, const std::string& what) -> ReferenceFileError {
        std::string where = source + ", line " + std::to_string(line);
        if (column > 0) where += ", column " + std::to_string(column);
        return ReferenceFileError(where + ": " + what);
    };
    // A UTF-8 byte order mark would otherwise stick to the first name, and "time" would not be
    // recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<std::pair<std::size_t, std::string_view>> lines;
    std::size_t number = 0;
    // Lines keep their number in the file although blank ones are dropped, so messages point to
    // the right place. For "a\nb" start takes 0 and 2 and then 4, which is past the size 3 and
    // ends the loop. After a final newline one empty rest is visited and dropped as blank.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        const std::string_view line = text.substr(start, end - start);
        if (!trim(line).empty()) lines.emplace_back(number, line);
        start = end + 1;
    }
    if (lines.empty()) throw fail(1, 0, "the file is empty; it needs a header row with a time column");

    const std::string_view header = lines[0].second;
    // A semicolon anywhere in the header wins over a tab. With the header "time;Id" the row
    // "0,5;1,2" holds the numbers 0.5 and 1.2.
    const char separator = header.find(';') != std::string_view::npos    ? ';'
                           : header.find('\t') != std::string_view::npos ? '\t'
                                                                         : ',';
    const bool decimalComma = separator != ',';
    const std::vector<std::string_view> names = split(header, separator);

    ReferenceCurves curves;
    // The result column of each header field. Duplicates are found by comparing these indices; the
    // -1 of fields not yet visited cannot equal a column that was found.
    std::vector<int> fieldColumn(names.size(), -1);
    int timeField = -1;
    for (std::size_t f = 0; f < names.size(); ++f) {
        const int found = ResultColumn(names[f]);
        if (found < 0)
            throw fail(lines[0].first, f + 1,
                       "unknown variable '" + std::string(names[f]) +
                           "' (the names are those of the result columns: time, Id, If, … IU)");
        for (std::size_t g = 0; g < f; ++g)
            if (fieldColumn[g] == found)
                throw fail(lines[0].first, f + 1, "variable '" + std::string(names[f]) + "' appears twice");
        fieldColumn[f] = found;
        // Result column 0 is the time. It is kept out of curves.columns, so a curve's index is not
        // its field number: "Id,time,If" gives curve 0 from field 0 and curve 1 from field 2.
        if (found == 0)
            timeField = static_cast<int>(f);
        else
            curves.columns.push_back(found);
    }
    if (timeField < 0) throw fail(lines[0].first, 0, "no time column (the header needs a column named time)");
    if (curves.columns.empty()) throw fail(lines[0].first, 0, "no variable besides time");
    curves.values.resize(curves.columns.size());

    for (std::size_t l = 1; l < lines.size(); ++l) {
        const auto [lineNumber, line] = lines[l];
        const std::vector<std::string_view> fields = split(line, separator);
        // Must come before the fields are used: the equal count is what makes f a valid index and
        // gives every curve a value for every time.
        if (fields.size() != names.size())
            throw fail(lineNumber, 0,
                       std::to_string(fields.size()) + " fields where the header has " + std::to_string(names.size()));
        // Counts the curves within the row and skips the time field, in step with the order in
        // which curves.columns was filled.
        std::size_t j = 0;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            double value = 0;
            if (!parseNumber(fields[f], decimalComma, value))
                throw fail(lineNumber, f + 1, "'" + std::string(fields[f]) + "' is not a number");
            if (static_cast<int>(f) == timeField) {
                // An equal time is refused as well: the interpolation in CompareWithReference
                // divides by the distance between neighbouring times.
                if (!curves.time.empty() && !(value > curves.time.back()))
                    throw fail(lineNumber, f + 1,
                               "the time " + shortest(value) + " does not increase (the line before has " +
                                   shortest(curves.time.back()) + ")");
                curves.time.push_back(value);
            } else {
                curves.values[j++].push_back(value);
            }
        }
    }
    if (curves.time.empty()) throw fail(lines[0].first, 0, "no data rows below the header");
    return curves;
}

ReferenceCurves ReadReferenceCsv(const std::string& path, const ReadLimits& limits) {
    std::error_code error;
    // The overload with an error code does not throw. A path that does not exist gives false here
    // and is left to the reader below.
    if (std::filesystem::is_directory(path, error))
        throw ReferenceFileError(FullPath(path) + " is a directory, not a CSV file");
    std::string text;
    try {
        BoundedFileReader file(path, limits);
        // The loop has no condition of its own: Data continues it, and every other status listed
        // returns or throws.
        for (std::string_view piece;;) {
            switch (file.next(piece)) {
                case BoundedFileReader::Status::Data:
                    text += piece;
                    continue;
                case BoundedFileReader::Status::End:
                    return ParseReferenceCsv(text, path);
                case BoundedFileReader::Status::TooLarge:
                    throw ReferenceFileError(FullPath(path) + " is larger than " + sizeText(limits.maxBytes) +
                                             ", more than a reference CSV can be");
                case BoundedFileReader::Status::Stalled:
                    // Whole seconds are written as such: 10000 gives "10 s", 1500 gives "1500 ms".
                    throw ReferenceFileError("No data from " + FullPath(path) + " for " +
                                             (limits.stallMilliseconds % 1000 == 0
                                                  ? std::to_string(limits.stallMilliseconds / 1000) + " s"
                                                  : std::to_string(limits.stallMilliseconds) + " ms"));
                case BoundedFileReader::Status::Failed:
                    throw ReferenceFileError("Cannot read file " + FullPath(path));
            }
        }
    } catch (const ReferenceFileError&) {
        // ReferenceFileError derives from Error, so this handler has to stand first. Otherwise the
        // parser's line and column, and the messages above, would be replaced by the general one
        // below.
        throw;
    } catch (const Error&) {
        throw ReferenceFileError("Cannot read file " + path);
    }
}

// Returns one deviation per curve in the order of reference.columns, or none if either side has no
// time points. The run's times must not decrease from row to row, since the search for the segment
// only moves forward.
std::vector<Deviation> CompareWithReference(const ResultTable& run, const ReferenceCurves& reference) {
    std::vector<Deviation> deviations;
    const std::vector<double>& time = reference.time;
    if (run.rowCount() == 0 || time.empty()) return deviations;
    // A run's last time carries the rounding of its steps (1.99999999999989 for 2): spans
    // meet within 1e-9 of the longer one, and a time that close to the reference's end takes
    // its end value.
    const double runFirst = run(0, 0), runLast = run(run.rowCount() - 1, 0);
    // For a run from 0 to 1.99999999999989 and a reference from 0 to 2 this is 2e-9. If both sides
    // hold a single time it is 0, and the two must be equal.
    const double tolerance = 1e-9 * std::max(runLast - runFirst, time.back() - time.front());
    if (runLast < time.front() - tolerance || runFirst > time.back() + tolerance)
        throw ReferenceFileError("The reference spans t = " + shortest(time.front()) + " to " + shortest(time.back()) +
                                 " s and the run t = " + shortest(runFirst) + " to " + shortest(runLast) +
                                 " s: no common time span to compare");
    for (std::size_t j = 0; j < reference.columns.size(); ++j) {
        Deviation deviation;
        deviation.column = reference.columns[j];
        const std::vector<double>& values = reference.values[j];
        double sumOfSquares = 0;
        std::size_t segment = 0;
        for (std::size_t row = 0; row < run.rowCount(); ++row) {
            const double runTime = run(row, 0);
            if (runTime < time.front() - tolerance || runTime > time.back() + tolerance) continue;
            // Puts a time within the tolerance exactly onto the end of the reference. At the last
            // point the search then stops on the last index and the equality below holds, so
            // values[segment + 1] is not read past the end. Between points, with values 0 at t = 1
            // and 4 at t = 2, a run time of 1.25 gives 0 + 4 * 0.25 = 1.
            const double t = std::clamp(runTime, time.front(), time.back());
            while (segment + 1 < time.size() && time[segment + 1] <= t) ++segment;
            // At a reference time point its own value, exactly; between two, the line joining them.
            const double expected =
                time[segment] == t ? values[segment]
                                   : values[segment] + (values[segment + 1] - values[segment]) *
                                                           ((t - time[segment]) / (time[segment + 1] - time[segment]));
            const double difference = run(row, static_cast<std::size_t>(deviation.column)) - expected;
            sumOfSquares += difference * difference;
            // The first point is taken even if its difference is 0, so that largestAt is a time of
            // the run. Of equal differences the earliest stays.
            if (deviation.points == 0 || std::abs(difference) > deviation.largest) {
                deviation.largest = std::abs(difference);
                deviation.largestAt = runTime;
            }
            ++deviation.points;
        }
        // Overlapping spans need not share a row: a run with rows at 0 and 1 has none in a
        // reference from 0.4 to 0.6. Then points stays 0 and there is nothing to divide by.
        if (deviation.points > 0) deviation.rmse = std::sqrt(sumOfSquares / static_cast<double>(deviation.points));
        deviations.push_back(deviation);
    }
    return deviations;
}

}  // namespace gentrans
