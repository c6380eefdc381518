/*
 * Finds table columns by the short names derived from their header texts, or by number. Names are
 * worked out from the header row at each call, so a changed header takes effect at once. Both
 * FindParameter forms end in a column within the shown range or in UnknownParameter.
 */
#include "model/ParameterNames.h"

#include <charconv>

namespace gentrans {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string ParameterName(const ParameterTable& table, int column) {
    std::string_view name = trimmed(table.cell(column, 0));
    // The "=" goes first, since a unit is recognised only when "]" is the last character.
    if (!name.empty() && name.back() == '=') name = trimmed(name.substr(0, name.size() - 1));
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // Digits count as a column number only when a point and a blank follow; a name that merely
    // starts with a digit keeps it.
    if (digits > 0 && name.substr(digits, 2) == ". ") name = trimmed(name.substr(digits + 2));
    if (!name.empty() && name.back() == ']') {
        const std::size_t open = name.rfind(" [");
        if (open != std::string_view::npos) name = trimmed(name.substr(0, open));
    }
    if (name == "***") return {};
    return std::string(name);
}

int ParameterColumn(const ParameterTable& table, std::string_view name) {
    // Unnamed columns yield an empty name and reserved ones share the header "***"; without this
    // check such a text would match one of them.
    if (trimmed(name).empty() || trimmed(name) == "***") return -1;
    // The lowest column wins when two share a name.
    for (int c = 0; c < table.columnCount(); ++c)
        if (ParameterName(table, c) == name || table.cell(c, 0) == name) return c;
    return -1;
}

namespace {

[[noreturn]] void throwNoSuchColumn(const ParameterTable& table, std::string_view number) {
    throw UnknownParameter(
        UnknownParameter::Reason::Number,
        "Column " + std::string(number) + " is not between 0 and " + std::to_string(table.columnCount() - 1));
}

}  // namespace

int FindParameter(const ParameterTable& table, long long column) {
    if (column < 0 || column >= table.columnCount()) throwNoSuchColumn(table, std::to_string(column));
    return static_cast<int>(column);
}

int FindParameter(const ParameterTable& table, std::string_view nameOrNumber) {
    // A sign makes the text a name: "-1" is looked up among the headers, not refused as a number.
    if (!nameOrNumber.empty() && nameOrNumber.find_first_not_of("0123456789") == std::string_view::npos) {
        long long column = 0;
        const char* end = nameOrNumber.data() + nameOrNumber.size();
        // With digits alone, conversion fails only beyond long long; the message then quotes the
        // text as given.
        if (std::from_chars(nameOrNumber.data(), end, column).ec != std::errc()) throwNoSuchColumn(table, nameOrNumber);
        return FindParameter(table, column);
    }
    const int column = ParameterColumn(table, nameOrNumber);
    if (column < 0)
        throw UnknownParameter(UnknownParameter::Reason::Name,
                               "No parameter is named '" + std::string(nameOrNumber) + "'");
    return column;
}

}  // namespace gentrans
