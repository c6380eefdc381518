/*
 * Works out where a failure belongs, so that it can be shown with a place: a value cell, a moment
 * of the run, or a line of a file. Cells and file lines are recovered from the wording of the
 * message, so the tails and patterns here must match the thrown texts exactly; floating-point
 * failures are told apart by exception type instead. An empty result means that no place was
 * found, and a column of -1 means that the place is not a cell. VisibleMessageText stands apart
 * and makes a message's control and invalid bytes readable.
 */
#include "ui/FailurePlace.h"

#include <algorithm>

#include <QRegularExpression>

#include "core/IntegrationFailure.h"
#include "model/NumberText.h"
#include "model/ResultLayout.h"
#include "ui/ShownNumber.h"

namespace gentrans {

namespace {

// Each tail begins with the quote that closes the value.
constexpr std::string_view NotANumber = "' is not a valid floating point value";
constexpr std::string_view OutOfRange = "' is out of range";
constexpr std::string_view NotAnInteger = "' is not a valid integer value";
constexpr std::string_view NotAColumnCount = "' is not a valid column count";

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text between the leading quote and the quoted tail, if the message has that form.
std::optional<std::string> quoted(const std::string& message, std::string_view tail) {
    if (!endsWith(message, tail) || message.empty() || message.front() != '\'') return std::nullopt;
    // "'5x' is out of range" has 20 characters and a tail of 17, which leaves the 2 of 5x.
    return message.substr(1, message.size() - 1 - tail.size());
}

// Length of the UTF-8 sequence at text[i], 0 when it is not one.
std::size_t utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards lies beyond Unicode, so none of
    // them is taken as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // A sequence cut off by the end of the message is refused before its later bytes are read.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    // Overlong forms, surrogates and values beyond U+10FFFF.
    const unsigned char second = byte(i + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

QString hexByte(unsigned char byte) {
    return QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

}  // namespace

// Every branch moves on by at least one byte, and an invalid byte is escaped alone, so decoding
// resumes right after it: the bytes 61 0A FF become a\x0A\xFF.
QString VisibleMessageText(const std::string& message) {
    QString text;
    std::size_t i = 0;
    while (i < message.size()) {
        const auto byte = static_cast<unsigned char>(message[i]);
        if (byte < 0x20 || byte == 0x7F) {
            text += hexByte(byte);
            ++i;
        } else if (byte < 0x80) {
            text += QLatin1Char(static_cast<char>(byte));
            ++i;
        } else if (const std::size_t length = utf8Length(message, i); length > 0) {
            const QString character = QString::fromUtf8(message.data() + i, static_cast<qsizetype>(length));
            // C1 controls are as invisible as C0 ones.
            if (character.size() == 1 && character[0].unicode() >= 0x80 && character[0].unicode() < 0xA0) {
                // U+0085, stored as C2 85, comes out as \xC2\x85.
                for (std::size_t k = 0; k < length; ++k) text += hexByte(static_cast<unsigned char>(message[i + k]));
            } else {
                text += character;
            }
            i += length;
        } else {
            text += hexByte(byte);
            ++i;
        }
    }
    return text;
}

// "3. Xd =" loses its number prefix, then the equals sign; the last trim drops the blank left
// before that sign.
QString ColumnName(const ParameterTable& table, int column) {
    static const QRegularExpression numberPrefix(QStringLiteral("^\\d+\\.\\s*"));
    QString name = QString::fromStdString(table.cell(column, 0)).trimmed();
    name.remove(numberPrefix);
    if (name.endsWith(QLatin1Char('='))) name.chop(1);
    return name.trimmed();
}

std::optional<FailurePlace> ValueCellOfFailure(const ParameterTable& table, const std::string& message) {
    int column = -1;
    std::optional<std::string> text = quoted(message, NotANumber);
    if (!text) text = quoted(message, OutOfRange);
    if (text) {
        // The generators never read the name in column 0; the circuit reads columns 0 to 5.
        const int first = table.columnCount() == RlcColumnCount ? 0 : 1;
        for (int c = first; c < table.columnCount() && column < 0; ++c) {
            const std::string& cell = table.cell(c, 1);
            double value = 0.0;
            // The message gives the text but not the column. A cell counts if it holds the same
            // text and does not parse; of several, the leftmost is taken.
            if (cell == *text && !TryParseNumber(cell, value)) column = c;
        }
    } else {
        static const QRegularExpression notVaried(QStringLiteral("^Parameter (\\d+) cannot be varied"));
        const QRegularExpressionMatch match = notVaried.match(QString::fromStdString(message));
        if (match.hasMatch()) {
            const int n = match.captured(1).toInt();
            // A number beyond this table's columns names no cell in it and is dropped.
            if (n < table.columnCount()) column = n;
        }
    }
    if (column < 0) return std::nullopt;
    QString description = QStringLiteral("Column \"%1\" (number %2)").arg(ColumnName(table, column)).arg(column);
    // "50.0": a number but for its point, which the table does not take.
    std::string withComma = table.cell(column, 1);
    std::replace(withComma.begin(), withComma.end(), '.', ',');
    double value = 0.0;
    // The hint needs both: that a point was replaced and that the result parses, as with 50,0.
    if (withComma != table.cell(column, 1) && TryParseNumber(withComma, value))
        description += QStringLiteral(": use a decimal comma");
    return FailurePlace{description, column};
}

std::optional<FailurePlace> FloatingPointFailurePlace(const std::exception& failure) {
    if (const auto* run = dynamic_cast<const IntegrationFailure*>(&failure)) {
        QString description = QStringLiteral("At t = ") + ShownNumber(run->failureTime()) + QStringLiteral(" s");
        const int column = run->nonFiniteColumn();
        // The range check guards the index into the names; outside it the time alone is given.
        if (column > 0 && column < ResultColumnCount)
            description +=
                QStringLiteral(", where ") +
                QString::fromUtf8(ResultColumnNames[static_cast<std::size_t>(column)].data(),
                                  static_cast<qsizetype>(ResultColumnNames[static_cast<std::size_t>(column)].size())) +
                QStringLiteral(" became infinite or not a number");
        return FailurePlace{description, -1};
    }
    if (dynamic_cast<const FloatingPointError*>(&failure) != nullptr)
        return FailurePlace{QStringLiteral("Before the first step (t = 0)"), -1};
    return std::nullopt;
}

std::optional<int> lineOfMessage(const std::string& message, std::size_t* at = nullptr) {
    static const QRegularExpression lineTail(QStringLiteral(" \\(line ([0-9]+)\\)$"));
    const QRegularExpressionMatch match = lineTail.match(QString::fromStdString(message));
    if (!match.hasMatch()) return std::nullopt;
    if (at) *at = message.size() - static_cast<std::size_t>(match.capturedLength(0));
    return match.captured(1).toInt();
}

std::string WithoutFileLine(const std::string& message) {
    std::size_t at = 0;
    // Cuts at the blank before the bracket; a message without the tail comes back whole.
    return lineOfMessage(message, &at) ? message.substr(0, at) : message;
}

std::optional<FailurePlace> FileLineOfFailure(const std::string& message, const QString& fileName) {
    const std::optional<int> line = lineOfMessage(message);
    if (!line) return std::nullopt;
    return FailurePlace{QStringLiteral("Line %1 of %2").arg(*line).arg(fileName), -1};
}

}  // namespace gentrans
