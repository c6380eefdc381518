/*
 * Reads the data files of the charts into ResultCurves and InductanceCurves. ReadResultCurves
 * looks at the first line to choose between the binary and the text form, and both yield the
 * column names without the time and one shared, constant RunColumns per run, with the time as its
 * first column. Text goes through DataLines, which holds the current line and its number, so next
 * must succeed before fields or numbers is used. Malformed input ends in an Error that names the
 * file and the line or run.
 */
#include "plot/PlotData.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <span>

#include "core/Error.h"

namespace gentrans {
namespace {

// An empty line gives one empty field and 'a,,b' three, the middle one empty. When no comma is
// left, comma - start exceeds what remains and substr cuts it at the end.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        result.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return result;
        start = comma + 1;
    }
}

class DataLines {
public:
    explicit DataLines(const std::filesystem::path& file) : file_(file), stream_(file) {
        if (!stream_) throw Error("Cannot open file " + file.string());
    }

    bool next() {
        ++number_;
        return static_cast<bool>(std::getline(stream_, line_));
    }

    std::vector<std::string> fields() const { return splitFields(line_); }

    std::vector<double> numbers(std::size_t count) const {
        const std::vector<std::string> texts = fields();
        if (texts.size() != count)
            fail(std::to_string(texts.size()) + " fields where the header has " + std::to_string(count));
        std::vector<double> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& text = texts[i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
            // The whole text has to be consumed: '1.5 ' and '+1' fail, as does a number beyond the
            // range of double.
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                fail("'" + text + "' is not a number");
        }
        return values;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw Error(file_.string() + ": line " + std::to_string(number_) + ": " + what);
    }

private:
    std::filesystem::path file_;
    std::ifstream stream_;
    std::string line_;
    int number_ = 0;
};

// The rows of one text run, gathered column by column.
std::shared_ptr<const RunColumns> textRun(const std::vector<std::vector<double>>& columns) {
    const std::size_t rows = columns.front().size();
    // The lambda borrows columns, so it has to be called while they still exist and hold this run.
    // Column c starts at c * rows: with 3 rows, column 1 fills places 3 to 5.
    return std::make_shared<const RunColumns>(rows, columns.size(), [&columns, rows](std::span<double> out) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            std::memcpy(out.data() + c * rows, columns[c].data(), rows * sizeof(double));
    });
}

ResultCurves readTextCurves(const std::filesystem::path& file) {
    DataLines lines(file);
    if (!lines.next()) lines.fail("no header");
    std::vector<std::string> header = lines.fields();
    if (header.size() < 2 || header[0] != "run" || header[1] != "time")
        lines.fail("the header must start with run,time");
    ResultCurves curves;
    curves.names.assign(header.begin() + 2, header.end());
    std::vector<std::vector<double>> columns;  // time, then names, of the run being read
    double run = 0;
    while (lines.next()) {
        const std::vector<double> row = lines.numbers(header.size());
        // A change of run number starts a new run, so the rows of one run must be adjacent: 1, 1,
        // 2, 1 makes three runs. The empty test covers the first row, whose number may equal the
        // initial 0.
        if (columns.empty() || row[0] != run) {
            if (!columns.empty()) curves.runs.push_back(textRun(columns));
            run = row[0];
            columns.assign(header.size() - 1, {});
        }
        for (std::size_t c = 1; c < row.size(); ++c) columns[c - 1].push_back(row[c]);
    }
    // No later row closes the last run, so it is added here. A header alone gives names and no
    // runs.
    if (!columns.empty()) curves.runs.push_back(textRun(columns));
    return curves;
}

ResultCurves readBinaryCurves(const std::filesystem::path& file, std::ifstream& stream) {
    ResultCurves curves;
    std::string header;
    if (!std::getline(stream, header)) throw Error(file.string() + ": no header after the first line");
    std::vector<std::string> fields = splitFields(header);
    if (fields.empty() || fields[0] != "time") throw Error(file.string() + ": the header must start with time");
    curves.names.assign(fields.begin() + 1, fields.end());
    const std::size_t columns = fields.size();

    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
    if (error) throw Error("Cannot open file " + file.string());
    for (int run = 1;; ++run) {
        // Each run is a 64-bit row count followed by its numbers, both taken in the machine's own
        // byte order.
        std::uint64_t rows = 0;
        if (!stream.read(reinterpret_cast<char*>(&rows), sizeof rows)) {
            // No bytes at all means that the file ended between two runs; 1 to 7 bytes are a count
            // cut short.
            if (stream.gcount() == 0 && stream.eof()) return curves;
            throw Error(file.string() + ": run " + std::to_string(run) + ": the data end early");
        }
        // Measured against what is left of the file before anything is allocated for it.
        const auto position = static_cast<std::uintmax_t>(stream.tellg());
        const std::uintmax_t left = fileSize > position ? fileSize - position : 0;
        // Dividing avoids the overflow that multiplying a huge count could cause: with 240 bytes
        // left and 3 columns, 240 / 8 / 3 allows at most 10 rows.
        if (rows == 0 || rows > left / sizeof(double) / columns)
            throw Error(file.string() + ": run " + std::to_string(run) + ": " + std::to_string(rows) + " rows where " +
                        std::to_string(left) + " bytes are left");
        bool complete = true;
        curves.runs.push_back(std::make_shared<const RunColumns>(
            static_cast<std::size_t>(rows), columns, [&stream, &complete](std::span<double> out) {
                complete = static_cast<bool>(
                    stream.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size_bytes())));
            }));
        if (!complete) throw Error(file.string() + ": run " + std::to_string(run) + ": the data end early");
    }
}

}  // namespace

ResultCurves ReadResultCurves(const std::filesystem::path& file) {
    {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) throw Error("Cannot open file " + file.string());
        std::string first;
        // The stream now stands behind the magic line, where readBinaryCurves goes on. Any other
        // file is read again from its start as text, after the block has closed this stream.
        if (std::getline(stream, first) && first == ResultColumnsMagic) return readBinaryCurves(file, stream);
    }
    return readTextCurves(file);
}

InductanceCurves ReadInductanceCurves(const std::filesystem::path& file) {
    DataLines lines(file);
    if (!lines.next()) lines.fail("no header");
    if (lines.fields() != std::vector<std::string>{"x", "Ladr", "Laqr"}) lines.fail("the header must be x,Ladr,Laqr");
    InductanceCurves curves;
    while (lines.next()) {
        const std::vector<double> point = lines.numbers(3);
        curves.x.push_back(point[0]);
        curves.ladr.push_back(point[1]);
        curves.laqr.push_back(point[2]);
    }
    return curves;
}

}  // namespace gentrans
