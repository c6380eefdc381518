#pragma once

#include <string>
#include <string_view>

namespace gentrans {

// Number texts of the parameter table, files, grids and displays. The comma is the only
// decimal separator; nothing here depends on the process locale.

// Optional blanks, optional sign, digits, optionally a comma and digits, optionally an exponent
// (e/E, optional sign, digits), optional blanks. Values beyond the range of a double are not
// numbers; values below the smallest subnormal become zero.
bool TryParseNumber(std::string_view text, double& value);
// Throws Error("'<text>' is not a valid floating point value"; "' is out of range" beyond a double).
double ParseNumber(std::string_view text);

// Optional blanks, optional sign, decimal digits, optional blanks, within the range of int.
bool TryParseInteger(std::string_view text, int& value);
// Throws Error("'<text>' is not a valid integer value").
int ParseInteger(std::string_view text);

// The general format with `precision` significant digits (1..17): fixed notation when the
// decimal exponent e of 0.d1d2... x 10^e lies in -3..precision, scientific ("1,2346E5",
// "1E-5") otherwise; trailing zeros dropped; "0", "INF", "-INF", "NAN".
std::string FormatGeneral(double value, int precision = 15);

// The shortest text that reads back as the same double, with the decimal comma ("0,066",
// "2,7e-05", "270000000"): how a number given by a program (a script, a study) enters a cell.
std::string FormatRoundTrip(double value);

// Fixed notation with `decimals` digits after the comma, e.g. FormatFixed(-25, 2) = "-25,00".
std::string FormatFixed(double value, int decimals);

}  // namespace gentrans
