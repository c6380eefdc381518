/*
 * Reads the data of one synchronous machine from text into a MachineSheet and writes it back,
 * either as a datasheet of 'name = value' lines or as a GENROU or GENSAL record. The first line
 * with content decides which parser runs. Both parsers and both writers reach the values by name
 * through one table of names, units and member pointers, so a quantity is declared in one place.
 * NaN stands for a value not given: the datasheet writer leaves it out, the record writer refuses
 * it. Faulty input throws an Error that names the source and, inside a text, the line.
 */
#include "analysis/MachineSheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/AtomicFile.h"
#include "core/BoundedFileReader.h"
#include "core/Error.h"
#include "model/NumberText.h"

namespace gentrans {
namespace {

// The carriage return counts as a blank, so files with CRLF line ends parse like those with LF. A
// text of blanks alone gives an empty view. The result points into the caller's text and is valid
// only as long as that is.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for negative values, which bytes above 0x7F have
    // where char is signed.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A number with a decimal point or comma.
std::optional<double> numberOf(std::string_view text) {
    std::string comma(text);
    // Both spellings reach the parser with a comma: 1.81 and 1,81 are the same number. Infinity
    // and NaN are refused, so that a text can never enter a NaN that would later read as "not
    // given".
    std::replace(comma.begin(), comma.end(), '.', ',');
    double value = 0;
    if (comma.empty() || !TryParseNumber(comma, value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A printable form of a text from a file for a message: at most 40 characters, control bytes
// as \xNN.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text.substr(0, 40)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            // High four bits first, then the low four: a tab, byte 0x09, prints as \x09.
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out + (text.size() > 40 ? "…'" : "'");
}

// The kind of quantity, which decides the units accepted on reading (unitFactor), those named in
// messages (unitsOf) and the one written (datasheetText). A new kind needs a case in the first
// two, and in the third if it is written with a unit.
enum class Unit { PerUnit, Time, Power, Voltage, Frequency, Count };

// One quantity of the sheet and where it lives. Either scalar or axis is set, not both: scalar
// points to a plain member, while axis needs what and order as well to pick the value inside the
// GivenAxis. fieldOf relies on this.
struct NameEntry {
    std::string name;
    Unit unit;
    double MachineSheet::*scalar = nullptr;
    GivenAxis MachineSheet::*axis = nullptr;
    char what = 0;  // 'X', 'T' (open circuit), 't' (short circuit), 'S' (synchronous)
    int order = 0;
};

// The order of the entries is the order in which a datasheet is written and the names are listed
// in messages. Each axis adds ten entries: the synchronous reactance, then three orders each of
// reactance, open-circuit and short-circuit time constant.
std::vector<NameEntry> makeNames() {
    std::vector<NameEntry> names;
    for (const bool dAxis : {true, false}) {
        GivenAxis MachineSheet::*axis = dAxis ? &MachineSheet::d : &MachineSheet::q;
        const std::string a = dAxis ? "d" : "q";
        names.push_back({"X" + a, Unit::PerUnit, nullptr, axis, 'S', 0});
        for (int k = 1; k <= 3; ++k)
            names.push_back({"X" + a + std::string(std::size_t(k), '\''), Unit::PerUnit, nullptr, axis, 'X', k});
        // The number of primes equals the order, and the 0 marks the open circuit: k = 2 on the d
        // axis gives Td0'', which canonical makes equal to T''d0.
        for (int k = 1; k <= 3; ++k)
            names.push_back({"T" + a + "0" + std::string(std::size_t(k), '\''), Unit::Time, nullptr, axis, 'T', k});
        for (int k = 1; k <= 3; ++k)
            names.push_back({"T" + a + std::string(std::size_t(k), '\''), Unit::Time, nullptr, axis, 't', k});
    }
    names.push_back({"Xl", Unit::PerUnit, &MachineSheet::Xl});
    names.push_back({"Ra", Unit::PerUnit, &MachineSheet::Ra});
    names.push_back({"Xc", Unit::PerUnit, &MachineSheet::Xc});
    names.push_back({"H", Unit::Time, &MachineSheet::H});
    names.push_back({"D", Unit::PerUnit, &MachineSheet::D});
    names.push_back({"S10", Unit::PerUnit, &MachineSheet::S10});
    names.push_back({"S12", Unit::PerUnit, &MachineSheet::S12});
    names.push_back({"Sn", Unit::Power, &MachineSheet::Sn});
    names.push_back({"Un", Unit::Voltage, &MachineSheet::Un});
    names.push_back({"fn", Unit::Frequency, &MachineSheet::fn});
    names.push_back({"p", Unit::Count, &MachineSheet::p});
    return names;
}

const std::vector<NameEntry>& nameTable() {
    // Built on first use and never changed afterwards, so the pointers that findName hands out
    // stay valid.
    static const std::vector<NameEntry> names = makeNames();
    return names;
}

// "Xd''", "X''d", "xd__" and "T''d0", "Td0''" all name the same value: the primes are counted
// wherever they stand.
std::string canonical(std::string_view name) {
    std::string letters;
    int primes = 0;
    for (const char c : name) {
        // An underscore counts as a prime, and only the number of them matters, not the place:
        // X''d, Xd'' and xd__ all become xd''.
        if (c == '\'' || c == '_')
            ++primes;
        else
            letters += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return letters + std::string(std::size_t(primes), '\'');
}

// Both sides go through canonical, so the table may keep its readable spelling. An unknown name
// gives null.
const NameEntry* findName(std::string_view name) {
    const std::string key = canonical(name);
    for (const NameEntry& entry : nameTable())
        if (canonical(entry.name) == key) return &entry;
    return nullptr;
}

// The reference points into the given sheet, so one function serves for reading and writing. The
// entry must come from the name table, since a missing scalar is taken to mean that axis is set.
double& fieldOf(MachineSheet& sheet, const NameEntry& entry) {
    if (entry.scalar) return sheet.*entry.scalar;
    GivenAxis& axis = sheet.*entry.axis;
    // Orders 1 to 3 become indices 0 to 2. For the synchronous reactance, order 0 wraps to a huge
    // index, which does no harm because case 'S' does not use it.
    const std::size_t k = std::size_t(entry.order - 1);
    switch (entry.what) {
        case 'S':
            return axis.X;
        case 'X':
            return axis.Xk[k];
        case 'T':
            return axis.Tk0[k];
        default:
            return axis.Tk[k];
    }
}

// The factor of a unit to the form's own (per unit, seconds, VA, V, Hz); nullopt for a unit
// that does not fit the value.
std::optional<double> unitFactor(Unit unit, std::string_view text) {
    // A bare number is already in the form's own unit, so "Sn = 50000000" and "Sn = 50 MVA" mean
    // the same. Units are compared with their case: mva is refused. A count such as p takes no
    // unit at all.
    if (text.empty()) return 1.0;
    switch (unit) {
        case Unit::PerUnit:
            if (text == "pu" || text == "p.u." || text == "PU" || text == "p.u") return 1.0;
            break;
        case Unit::Time:
            if (text == "s") return 1.0;
            if (text == "ms") return 1e-3;
            break;
        case Unit::Power:
            if (text == "VA") return 1.0;
            if (text == "kVA") return 1e3;
            if (text == "MVA") return 1e6;
            break;
        case Unit::Voltage:
            if (text == "V") return 1.0;
            if (text == "kV") return 1e3;
            break;
        case Unit::Frequency:
            if (text == "Hz") return 1.0;
            break;
        case Unit::Count:
            break;
    }
    return std::nullopt;
}

// The text for the message about an unknown unit; it has to name what unitFactor accepts for the
// same kind.
const char* unitsOf(Unit unit) {
    switch (unit) {
        case Unit::PerUnit:
            return "none or p.u.";
        case Unit::Time:
            return "s or ms";
        case Unit::Power:
            return "VA, kVA or MVA";
        case Unit::Voltage:
            return "V or kV";
        case Unit::Frequency:
            return "Hz";
        case Unit::Count:
            return "none";
    }
    return "";
}

std::string namesList() {
    std::string list;
    for (const std::string& name : DatasheetNames()) list += (list.empty() ? "" : ", ") + name;
    // These two take a word instead of a number, so they are not in the name table and
    // parseDatasheet handles them itself.
    return list + ", definition, saturation";
}

// Takes the text line by line and fills a local sheet; an error anywhere throws, so the caller
// never gets a half-read one. Quantities without a line keep the defaults of MachineSheet.
MachineSheet parseDatasheet(std::string_view text, const std::string& source) {
    MachineSheet sheet;
    std::vector<std::pair<std::string, int>> seen;  // canonical name, line
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so that messages give the line an
        // editor shows.
        ++number;
        const std::string where = source + ", line " + std::to_string(number) + ": ";
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            throw Error(where + "a line of a datasheet reads 'name = value', not " + quoted(line));
        const std::string_view name = trim(line.substr(0, equals));
        const std::string_view rest = trim(line.substr(equals + 1));
        // Repetition is judged by the canonical name: Xd'' after X''d is the same quantity given
        // twice and is refused, where otherwise the later line would silently win.
        const std::string key = canonical(name);
        if (const auto twice = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == key; });
            twice != seen.end())
            throw Error(where + std::string(name) + " is given twice (first on line " + std::to_string(twice->second) +
                        ")");
        seen.emplace_back(key, number);
        if (key == "definition") {
            const std::string word = lower(rest);
            if (word == "exact")
                sheet.definition = StandardDefinition::Exact;
            else if (word == "classical")
                sheet.definition = StandardDefinition::Classical;
            else
                throw Error(where + "the definition is exact or classical, not " + quoted(rest));
            continue;
        }
        if (key == "saturation") {
            const std::string word = lower(rest);
            if (word != "quadratic" && word != "exponential" && word != "none")
                throw Error(where + "the saturation is quadratic, exponential or none, not " + quoted(rest));
            // Stored in lower case, as datasheetText writes it back; "none" is kept as a word and
            // so differs from an empty text, which is not written.
            sheet.saturation = word;
            continue;
        }
        const NameEntry* entry = findName(name);
        if (!entry) throw Error(where + "unknown name " + quoted(name) + "; the names are " + namesList());
        if (rest.empty()) throw Error(where + "the value of " + entry->name + " is missing");
        // The first blank parts the number from its unit: "50 ms" gives 50 and ms, while "50ms"
        // goes to numberOf as a whole.
        const auto blank = rest.find_first_of(" \t");
        const std::string_view numberText = rest.substr(0, blank);
        const std::string_view unitText =
            blank == std::string_view::npos ? std::string_view{} : trim(rest.substr(blank));
        const auto value = numberOf(numberText);
        if (!value) throw Error(where + "the value of " + entry->name + " is no number: " + quoted(numberText));
        const auto factor = unitFactor(entry->unit, unitText);
        if (!factor)
            throw Error(where + "unknown unit " + quoted(unitText) + " for " + entry->name + " (" +
                        unitsOf(entry->unit) + ")");
        // Values are kept in the form's own units: T'd0 = 50 ms is stored as 50 * 1e-3 = 0.05 s.
        fieldOf(sheet, *entry) = *value * *factor;
    }
    return sheet;
}

// A token of a dynamic-data file: a word, a quoted text or the record's end '/', with its line.
struct Token {
    std::string text;
    int line;
    // Tells 'GENROU' in quotes from the bare word; parseRecords takes only the quoted one as a
    // model name and accepts no quoted text as a value.
    bool quotedText = false;
};

// Line ends only separate tokens, so a record may run over several lines. Commas separate too,
// hence numbers in a record need a decimal point: 1,81 would become the two tokens 1 and 81.
// Errors carry the line but not the source, which parseRecords puts in front.
std::vector<Token> tokensOf(std::string_view text) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++i;
        } else if (c == '/') {
            tokens.push_back({"/", line});
            // The rest of the line after a record's end is a comment.
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '\'' || c == '"') {
            const auto close = text.find(c, i + 1);
            const auto lineEnd = text.find('\n', i + 1);
            // A quote left open must not swallow the records after it, so the closing one has to
            // come before the line end. On a last line without a line end, lineEnd is npos and any
            // closing quote passes.
            if (close == std::string_view::npos || close > lineEnd)
                throw Error("line " + std::to_string(line) + ": the quoted text " + quoted(text.substr(i, 20)) +
                            " does not end on its line");
            tokens.push_back({std::string(text.substr(i + 1, close - i - 1)), line, true});
            i = close + 1;
        } else {
            std::size_t end = i;
            // The stop characters are the ones the branches above handle, so a word has at least
            // one character and the loop always moves on. A slash directly after a number ends it:
            // "0.12/" gives 0.12 and the record's end.
            while (end < text.size() && std::string_view(" \t\r\n,/'\"").find(text[end]) == std::string_view::npos)
                ++end;
            tokens.push_back({std::string(text.substr(i, end - i)), line});
            i = end;
        }
    }
    return tokens;
}

// The position in this list is the position in the record, for reading and for writing alike. Each
// name must be one that recordField knows, because its result is used without a null test.
const std::vector<std::string>& roundRotorFields() {
    static const std::vector<std::string> fields = {"T'd0", "T''d0", "T'q0", "T''q0", "H",  "D",      "Xd",
                                                    "Xq",   "X'd",   "X'q",  "X''d",  "Xl", "S(1.0)", "S(1.2)"};
    return fields;
}

// Two fewer than the round rotor's fourteen: there is no T'q0 and no X'q, so reading such a record
// leaves both at the sheet's defaults.
const std::vector<std::string>& salientPoleFields() {
    static const std::vector<std::string> fields = {"T'd0", "T''d0", "T''q0", "H",  "D",      "Xd",
                                                    "Xq",   "X'd",   "X''d",  "Xl", "S(1.0)", "S(1.2)"};
    return fields;
}

std::string fieldList(const std::vector<std::string>& fields) {
    std::string list;
    for (const auto& f : fields) list += (list.empty() ? "" : " ") + f;
    return list;
}

// The saturation values have names of their own in a record, which the name table does not know;
// every other name goes through the usual lookup.
double* recordField(MachineSheet& sheet, const std::string& name) {
    if (name == "S(1.0)") return &sheet.S10;
    if (name == "S(1.2)") return &sheet.S12;
    return MachineSheetField(sheet, name);
}

// Walks through the records, passes over those of other models and keeps the single machine
// record. It goes on to the end of the text after a find, because a second machine record is an
// error.
MachineSheet parseRecords(std::string_view text, const std::string& source) {
    const auto where = [&](int line) { return source + ", line " + std::to_string(line) + ": "; };
    std::vector<Token> tokens;
    try {
        tokens = tokensOf(text);
    } catch (const Error& e) {
        throw Error(source + ", " + e.what());
    }
    std::optional<MachineSheet> found;
    int foundLine = 0;
    std::size_t i = 0;
    while (i < tokens.size()) {
        // One record: BUS 'MODEL' fields... /
        std::size_t end = i;
        while (end < tokens.size() && tokens[end].text != "/") ++end;
        if (tokens[i].text == "/") {
            ++i;
            continue;
        }
        const int line = tokens[i].line;
        // The model is the second token and must lie before the record's end; the test of i + 1 <
        // end comes first so that the token exists.
        const bool machine = i + 1 < end && tokens[i + 1].quotedText &&
                             (lower(tokens[i + 1].text) == "genrou" || lower(tokens[i + 1].text) == "gensal");
        if (machine) {
            const bool roundRotor = lower(tokens[i + 1].text) == "genrou";
            const std::string model = roundRotor ? "GENROU" : "GENSAL";
            // Without the closing slash the record may have been cut off, so its values are not
            // used. A record of another model in that state is just passed over.
            if (end == tokens.size()) throw Error(where(line) + "the " + model + " record does not end with '/'");
            if (found)
                throw Error(where(line) + "a second machine record (the first is on line " + std::to_string(foundLine) +
                            "); the file must hold one");
            const std::vector<std::string>& fields = roundRotor ? roundRotorFields() : salientPoleFields();
            // Bus, model and machine come before the values: a GENROU record with i = 0 and its
            // slash at 17 has 17 - 0 - 3 = 14. A shorter record wraps this unsigned difference, so
            // the next condition tests end first and the message then says 0.
            const std::size_t given = end - i - 3;
            if (end < i + 3 || given != fields.size())
                throw Error(where(line) + "the " + model + " record has " + std::to_string(end < i + 3 ? 0 : given) +
                            " values after bus, model and machine, not " + std::to_string(fields.size()) + " (" +
                            fieldList(fields) + ")");
            MachineSheet sheet;
            sheet.form = roundRotor ? MachineForm::RoundRotorRecord : MachineForm::SalientPoleRecord;
            sheet.definition = StandardDefinition::Classical;
            sheet.bus = tokens[i].text;
            // The quotes are put back because recordText writes the id exactly as it is stored
            // here.
            sheet.id = tokens[i + 2].quotedText ? "'" + tokens[i + 2].text + "'" : tokens[i + 2].text;
            int busNumber = 0;
            // Only a check: the sheet keeps the bus as text, and the parsed number is not used
            // further.
            if (!TryParseInteger(sheet.bus, busNumber))
                throw Error(where(line) + "the bus of a record is a number, not " + quoted(sheet.bus));
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const Token& token = tokens[i + 3 + f];
                const auto value = token.quotedText ? std::nullopt : numberOf(token.text);
                if (!value)
                    throw Error(where(token.line) + fields[f] + " of the " + model +
                                " record is no number: " + quoted(token.text));
                *recordField(sheet, fields[f]) = *value;
            }
            // Both records take X''q = X''d.
            sheet.q.Xk[1] = sheet.d.Xk[1];
            found = sheet;
            foundLine = line;
        }
        // Steps over the slash. If the last record had none, i ends beyond the token count, which
        // the loop condition covers.
        i = end + 1;
    }
    if (!found) throw Error(source + " holds no GENROU or GENSAL record and no 'name = value' line");
    return *found;
}

// Only the first line left after comments and blanks are removed decides, by whether it holds an
// equals sign.
bool looksLikeDatasheet(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        return line.find('=') != std::string_view::npos;
    }
    // A text with no content at all counts as a datasheet and gives a sheet with its defaults, not
    // the error about a missing record.
    return true;
}

// The shortest decimal (with a point) within 1e-13 of the value: what a record or datasheet
// shows of a computed value, so that values read from a form come back as they were written.
std::string decimal(double value) {
    char text[40];
    // Tries one more significant digit each time until the number read back is close enough. 0.1 +
    // 0.2, stored as 0.30000000000000004, already passes with one digit and is written 0.3.
    // Seventeen digits restore any finite double, so the last round always returns.
    for (int digits = 1; digits <= 17; ++digits) {
        auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
        double back = 0;
        std::from_chars(text, end, back);
        if (std::abs(back - value) <= 1e-13 * std::abs(value) || digits == 17) {
            // The rounded number in its own shortest form: 15750, not 1.575e+04.
            end = std::to_chars(text, text + sizeof text, back).ptr;
            return std::string(text, end);
        }
    }
    return "0";
}

// Writes the values in the order parseRecords expects. A record has no way to leave one out, so
// the first NaN stops the writing with an error that names the field.
std::string recordText(const MachineSheet& sheet) {
    const bool roundRotor = sheet.form == MachineForm::RoundRotorRecord;
    const std::vector<std::string>& fields = roundRotor ? roundRotorFields() : salientPoleFields();
    // The field lookup returns a writable pointer and needs a sheet that is not const; the copy is
    // only read.
    MachineSheet copy = sheet;
    std::string text = sheet.bus + " '" + (roundRotor ? "GENROU" : "GENSAL") + "' " + sheet.id;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const double value = *recordField(copy, fields[f]);
        if (std::isnan(value))
            throw Error("The " + std::string(roundRotor ? "GENROU" : "GENSAL") + " record needs " + fields[f] +
                        ", which the machine does not give");
        // Seven values to a line: breaks come before f = 0 and f = 7, which makes 7 + 7 for the
        // round rotor and 7 + 5 for the salient pole.
        text += (f % 7 == 0 ? "\n    " : " ") + decimal(value);
    }
    return text + " /\n";
}

// Writes text that parseDatasheet reads back: the comment lines start with '#', the names come
// from the shared table, and the units are those with factor 1 in unitFactor, so times appear in s
// and never in ms. Bus and id of a record have no place in this form.
std::string datasheetText(const MachineSheet& sheet) {
    std::string text =
        "# Standard parameters of a synchronous machine: reactances and Ra in p.u. of Sn and Un,\n"
        "# time constants and H in s, D in p.u. torque per p.u. speed.\n";
    text +=
        std::string("definition = ") + (sheet.definition == StandardDefinition::Exact ? "exact" : "classical") + "\n";
    MachineSheet copy = sheet;
    for (const NameEntry& entry : nameTable()) {
        const double value = fieldOf(copy, entry);
        // Leaving the line out is how a datasheet says "not given"; reading it again leaves the
        // default in place.
        if (std::isnan(value)) continue;
        text += entry.name + " = " + decimal(value);
        switch (entry.unit) {
            case Unit::Time:
                text += " s";
                break;
            case Unit::Power:
                text += " VA";
                break;
            case Unit::Voltage:
                text += " V";
                break;
            case Unit::Frequency:
                text += " Hz";
                break;
            default:
                break;
        }
        text += "\n";
    }
    if (!sheet.saturation.empty()) text += "saturation = " + sheet.saturation + "\n";
    return text;
}

}  // namespace

// The names as the table spells them, in its order, without definition and saturation. The list is
// built once, and the reference stays valid for the whole run.
const std::vector<std::string>& DatasheetNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const NameEntry& entry : nameTable()) list.push_back(entry.name);
        return list;
    }();
    return names;
}

// Takes any spelling that canonical unifies and gives null for an unknown name, also for
// definition and saturation, which are no numbers. The pointer leads into the given sheet and must
// not outlive it.
double* MachineSheetField(MachineSheet& sheet, std::string_view name) {
    const NameEntry* entry = findName(name);
    return entry ? &fieldOf(sheet, *entry) : nullptr;
}

// The source serves only as the start of error messages.
MachineSheet ParseMachineSheet(std::string_view text, const std::string& source) {
    return looksLikeDatasheet(text) ? parseDatasheet(text, source) : parseRecords(text, source);
}

MachineSheet ReadMachineSheet(const std::string& path) {
    // The error texts below state these limits in words, 1 MiB and 10 s, and have to change along
    // with them.
    constexpr std::size_t Limit = std::size_t{1} << 20;
    BoundedFileReader reader(path, ReadLimits{Limit, 10000});
    std::string text;
    for (;;) {
        std::string_view piece;
        switch (reader.next(piece)) {
            case BoundedFileReader::Status::Data:
                text += piece;
                continue;
            case BoundedFileReader::Status::End:
                // This leaves only the switch; the break after it ends the loop. End is the one
                // status that gets there, as Data continues and the others throw.
                break;
            case BoundedFileReader::Status::TooLarge:
                throw Error(FullPath(path) + " is larger than 1 MiB; a machine's datasheet or record is a few lines");
            case BoundedFileReader::Status::Stalled:
                throw Error("No data from " + FullPath(path) + " for 10 s");
            case BoundedFileReader::Status::Failed:
                throw Error("Cannot read file " + FullPath(path));
        }
        break;
    }
    if (text.find('\0') != std::string::npos) throw Error(FullPath(path) + " is no text file (it holds a NUL byte)");
    return ParseMachineSheet(text, FullPath(path));
}

// The form set on reading decides, so a sheet read from a record is written as a record of the
// same model unless its form is changed.
std::string MachineSheetText(const MachineSheet& sheet) {
    return sheet.form == MachineForm::Datasheet ? datasheetText(sheet) : recordText(sheet);
}

void WriteMachineSheet(const MachineSheet& sheet, const std::string& path) {
    // The text is complete before the file is touched: if a record lacks a value, MachineSheetText
    // throws and an existing file at the path stays as it was.
    WriteFileAtomically(path, MachineSheetText(sheet));
}

}  // namespace gentrans
