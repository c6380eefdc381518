/*
 * Converts between number texts with a decimal comma and doubles or ints. Reading checks the form
 * by hand while building a copy with a point, which from_chars then converts; the public parsers
 * differ only in whether a failure is returned or thrown. Writing goes through to_chars and swaps
 * the point for a comma, except in the general format, which takes the digits and exponent apart
 * and lays them out itself. No function depends on the locale set for the process.
 */
#include "model/NumberText.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "core/Error.h"

namespace gentrans {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// strtod in the "C" locale, for the one case from_chars refuses: results out of range.
double parseCLocale(const char* text) {
    // Created at the first call and kept for the life of the process, so repeated calls share one
    // locale object.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, cLocale);
}

enum class NumberReading { Number, NotNumber, OutOfRange };

// Writes value only when it returns Number; after the other two results the caller's variable is
// as it was. " +1,5e3 " becomes the plain text "1.5e3" and gives 1500.
NumberReading ReadNumber(std::string_view text, double& value) {
    constexpr NumberReading NotNumber = NumberReading::NotNumber;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    std::string plain;  // the same number with a point, for the conversion
    plain.reserve(n + 1);
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        // Only a minus is copied: from_chars refuses a leading plus, though it accepts one in the
        // exponent.
        if (text[i] == '-') plain += '-';
        ++i;
    }
    const std::size_t integerStart = i;
    while (i < n && isDigit(text[i])) plain += text[i++];
    // At least one digit must stand before the comma, so ",5" is refused; the check on the
    // fraction refuses "5,".
    if (i == integerStart) return NotNumber;
    if (i < n && text[i] == ',') {
        plain += '.';
        ++i;
        const std::size_t fractionStart = i;
        while (i < n && isDigit(text[i])) plain += text[i++];
        if (i == fractionStart) return NotNumber;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        const std::size_t exponentStart = i;
        while (i < n && isDigit(text[i])) plain += text[i++];
        if (i == exponentStart) return NotNumber;
    }
    while (i < n && text[i] == ' ') ++i;
    // Whatever is left over makes the text invalid, such as the point in "1.5" or a blank between
    // digits.
    if (i != n) return NotNumber;

    double parsed = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // from_chars reports overflow and underflow alike and gives no value; strtod_l separates them:
    // 1e400 becomes infinite and is refused, 1e-400 becomes 0 and is accepted.
    if (error == std::errc::result_out_of_range) {
        parsed = parseCLocale(plain.c_str());
        if (std::isinf(parsed)) return NumberReading::OutOfRange;
    } else if (error != std::errc() || end != plain.data() + plain.size()) {
        return NotNumber;
    }
    value = parsed;
    return NumberReading::Number;
}

}  // namespace

bool TryParseNumber(std::string_view text, double& value) { return ReadNumber(text, value) == NumberReading::Number; }

double ParseNumber(std::string_view text) {
    double value = 0.0;
    const NumberReading reading = ReadNumber(text, value);
    if (reading == NumberReading::Number) return value;
    // A number in form whose size no double holds is told apart from a text that is no number.
    std::string message(1, '\'');
    message.append(text);
    message.append(reading == NumberReading::OutOfRange ? "' is out of range"
                                                        : "' is not a valid floating point value");
    throw Error(message);
}

bool TryParseInteger(std::string_view text, int& value) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    std::string_view digits = text.substr(first, last - first);
    const bool plus = !digits.empty() && digits[0] == '+';
    if (plus) digits.remove_prefix(1);
    // A minus counts as the sign only when no plus was removed, so "+-5" fails the digit check
    // below.
    const std::size_t firstDigit = (!plus && !digits.empty() && digits[0] == '-') ? 1 : 0;
    if (digits.size() <= firstDigit) return false;
    for (std::size_t k = firstDigit; k < digits.size(); ++k)
        if (!isDigit(digits[k])) return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The form is already checked, so what fails here is a size beyond int, such as "2147483648".
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    value = parsed;
    return true;
}

int ParseInteger(std::string_view text) {
    int value = 0;
    if (!TryParseInteger(text, value)) throw Error("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::string FormatGeneral(double value, int precision) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Catches negative zero too, which therefore shows no sign.
    if (value == 0.0) return "0";
    precision = precision < 1 ? 1 : (precision > 17 ? 17 : precision);

    // d.ddddde+XX, correctly rounded to `precision` significant digits
    char buffer[64];
    // Rounding comes before the exponent is read, so a carry is already in it: 9.99 at precision 2
    // gives 1.0e+01 and ends as "10".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, precision - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos))
        if (isDigit(c)) digits += c;
    int exponent = 0;
    // Skips a plus sign, which from_chars would refuse; a minus is left for it to read.
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int e = exponent + 1;  // value = 0.d1d2... x 10^e
    std::string out = value < 0 ? "-" : "";
    // At precision 15, 0.00012 has e = -3 and gives "0,00012"; 0.000012 has e = -4 and gives
    // "1,2E-5".
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            out += "0,";
            out.append(static_cast<std::size_t>(-e), '0');
            out += digits;
        } else {
            const std::size_t integerDigits = static_cast<std::size_t>(e);
            if (digits.size() <= integerDigits) {
                out += digits;
                // Puts back zeros that were stripped or stand before the comma: 2700 has digits
                // "27" and e = 4, so two are added.
                out.append(integerDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, integerDigits);
                out += ',';
                out += digits.substr(integerDigits);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += ',';
            out += digits.substr(1);
        }
        out += 'E';
        // The exponent goes back to the form with one digit before the comma, one less than e.
        out += std::to_string(e - 1);
    }
    return out;
}

std::string FormatRoundTrip(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string out(buffer, result.ptr);
    for (char& c : out)
        if (c == '.') c = ',';
    // A small negative value can round to nothing but zeros; its minus is dropped, so -0.004 with
    // 2 decimals gives "0,00".
    if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0,") == std::string::npos) out.erase(0, 1);
    return out;
}

}  // namespace gentrans
