/*
 * Makes the parameter table usable from Python as the class Parameters and adds functions that
 * create, read and write such tables. ColumnOf resolves a key to a column, where row 0 holds the
 * header and row 1 the value text. Reading an item turns that text into a float or a str; setting
 * one goes the other way through textOf and checkNumberText before the cell is changed. stateOf
 * and tableOf turn a table into plain data and back, for pickling and for to_state and from_state.
 */
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Error.h"
#include "model/DataSets.h"
#include "model/NumberText.h"
#include "model/ParameterFile.h"
#include "model/ParameterNames.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

// Every cell the table holds, shown or hidden: a hidden column comes back when a run widens the
// table, so a copy must carry it too.
int storedColumns(const ParameterTable& table) {
    // Starts at the generator's width or the shown width, whichever is larger, and goes on while a
    // row has text. The second row continues where the first stopped: from 60, with headers in
    // columns 60 and 61, the first row ends at 62 and the second is searched from there. The loop
    // relies on cell giving an empty text beyond the last stored column.
    int columns = std::max(table.columnCount(), GeneratorColumnCount);
    for (int row = 0; row < 2; ++row)
        while (!table.cell(columns, row).empty()) ++columns;
    return columns;
}

}  // namespace

// Both kinds of key go through FindParameter, and its UnknownParameter is translated into what
// Python users expect: KeyError for a name, IndexError for a number. A key that is neither passes
// both tests and ends in the TypeError.
int ColumnOf(const ParameterTable& table, const py::handle& key) {
    try {
        if (py::isinstance<py::str>(key)) return FindParameter(table, key.cast<std::string>());
        // PyNumber_Index returns a new reference, which reinterpret_steal takes over; borrowing it
        // instead would leak it. It also turns integer-like objects, such as numpy integers, into
        // a plain int.
        if (IsIndex(key))
            return FindParameter(table, py::reinterpret_steal<py::int_>(PyNumber_Index(key.ptr())).cast<long long>());
    } catch (const UnknownParameter& e) {
        if (e.reason == UnknownParameter::Reason::Name) throw py::key_error(e.what());
        // A for loop over the table depends on this type as well: the class has no __iter__, so
        // Python calls __getitem__ with 0, 1, 2 and so on until it gets an IndexError.
        throw py::index_error(e.what());
    }
    throw py::type_error("a parameter is named by its header (str) or its column number (int)");
}

namespace {

// The two fixed texts are compared before parsing. A text that does not parse is returned as it
// is, so reading a cell does not fail because of what it holds.
py::object valueOf(const std::string& text) {
    if (text == InfinityText) return py::float_(std::numeric_limits<double>::infinity());
    if (text == ZeroText) return py::float_(0.0);
    double value = 0;
    if (TryParseNumber(text, value)) return py::float_(value);
    return py::str(text);
}

// A line break or NUL in a cell would end the value's line in the parameter file and shift
// every later value; the other control characters could not be typed into the window either.
std::string checkedText(const std::string& text) {
    // The cast to unsigned char matters for UTF-8: where char is signed, the bytes of a letter
    // such as é are negative, would count as less than 0x20 and be refused. A tab is let through.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            throw py::value_error("a parameter text cannot hold a line break or another control character: " +
                                  py::repr(py::str(text)).cast<std::string>());
    return text;
}

// The counterpart of valueOf. A str is kept as typed apart from the control character check, and
// whether it is a number is left to checkNumberText, because that depends on the column.
std::string textOf(const py::handle& value) {
    if (py::isinstance<py::str>(value)) return checkedText(value.cast<std::string>());
    // bool has to be excluded first, since Python counts it as an int and True would be stored as
    // 1. Objects with __float__, such as numpy scalars, are accepted.
    if (py::isinstance<py::bool_>(value) ||
        !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value) || py::hasattr(value, "__float__")))
        throw py::type_error("a parameter value is a number or the window's text (str)");
    const double number = value.cast<double>();
    // Positive infinity has a text of its own and is handled before the finite test, which would
    // refuse it. Minus infinity and NaN reach the error below.
    if (number == std::numeric_limits<double>::infinity()) return std::string(InfinityText);
    if (!std::isfinite(number))
        throw py::value_error("a parameter value must be finite (or +inf for a left-out circuit)");
    return FormatRoundTrip(number);
}

// Every cell a run reads is a number: the generator's name (column 0) is the one text.
bool holdsNumber(const ParameterTable& table, int column) { return column > 0 || table.cell(0, 0) == RlcHeaders[0]; }

// A text that is no number is refused when it is set, not when a run reads it; a decimal point
// is the usual slip.
void checkNumberText(const ParameterTable& table, int column, const std::string& text) {
    try {
        // Runs for each column, the generator's name included, and therefore before the early
        // return for text that need not be a number.
        CheckCellText(column, text);
    } catch (const Error& e) {
        throw py::value_error(e.message());
    }
    double number = 0;
    if (!holdsNumber(table, column) || text == InfinityText || text == ZeroText || TryParseNumber(text, number)) return;
    std::string message = "'" + text + "' is not a number for " + table.cell(column, 0);
    // Tries the text again with commas to see whether a decimal point was the only problem.
    // "0.066" becomes "0,066", which parses, so the message offers that text and the number 0.066.
    // "abc" has no point, stays the same and gets the plain message.
    std::string comma = text;
    std::replace(comma.begin(), comma.end(), '.', ',');
    if (comma != text && TryParseNumber(comma, number))
        message += ": the decimal separator of a text is the comma ('" + comma + "'), or give the number " +
                   py::repr(py::float_(number)).cast<std::string>();
    throw py::value_error(message);
}

// Number 0 is what the constructor of Parameters passes for a table without a data set. The Python
// function data_set lets only 1 and 2 through.
ParameterTable generatorTable(int number) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, number);
    return table;
}

// The plain form behind pickling, to_state and equality. The shown count is kept beside the cells
// because the lists also contain hidden columns; two tables with the same cells but different
// shown counts are therefore not equal.
py::tuple stateOf(const ParameterTable& table) {
    const int columns = storedColumns(table);
    py::list headers, texts;
    for (int c = 0; c < columns; ++c) {
        headers.append(table.cell(c, 0));
        texts.append(table.cell(c, 1));
    }
    return py::make_tuple(headers, texts, table.columnCount());
}

ParameterTable tableOf(const py::tuple& state) {
    // The state may come from a caller of from_state, not just from stateOf, so its shape is
    // checked before the elements are used.
    if (state.size() != 3) throw py::value_error("a parameter state is (headers, texts, column count)");
    const auto headers = state[0].cast<std::vector<std::string>>();
    const auto texts = state[1].cast<std::vector<std::string>>();
    ParameterTable table;
    try {
        // Headers and texts have a loop each, so the two lists need not be equally long.
        for (std::size_t c = 0; c < headers.size(); ++c) table.setCell(static_cast<int>(c), 0, headers[c]);
        for (std::size_t c = 0; c < texts.size(); ++c) table.setCell(static_cast<int>(c), 1, texts[c]);
    } catch (const Error& e) {
        throw py::value_error(e.message());  // a crafted state or pickle
    }
    // Set after the cells, so that the saved count is the one that stands, whatever was shown
    // while they were filled.
    table.setColumnCount(state[2].cast<int>());
    return table;
}

}  // namespace

void BindParameters(py::module_& module) {
    py::class_<ParameterTable>(module, "Parameters", R"doc(
The parameter table: a header and a value text per column, as the window shows it.

A parameter is named by its header without number and unit ("LD1" for "37. LD1", "TI" for
"TI [s]"), by the whole header, or by its column number. Values read back as numbers, as
``inf`` for the text "  infinity" (a rotor circuit the data set leaves out), or as the text itself
when it is not a number. Values are set as numbers (stored as the shortest text that reads back
as the same number) or as the window's texts with a decimal comma ("0,066").

Make one with :func:`data_set`, :func:`read_parameters` or :func:`rlc_parameters`.
)doc")
        .def(py::init([] { return generatorTable(0); }),
             "An empty table with the generator headers; fill it or use data_set().")
        .def(
            "__getitem__",
            [](const ParameterTable& table, const py::handle& key) {
                return valueOf(table.cell(ColumnOf(table, key), 1));
            },
            py::arg("key"))
        .def(
            "__setitem__",
            [](ParameterTable& table, const py::handle& key, const py::handle& value) {
                // The column, the text and the number check all come before setCell, so a refused
                // value leaves the table unchanged.
                const int column = ColumnOf(table, key);
                const std::string text = textOf(value);
                checkNumberText(table, column, text);
                table.setCell(column, 1, text);
            },
            py::arg("key"), py::arg("value"))
        .def(
            "text",
            [](const ParameterTable& table, const py::handle& key) { return table.cell(ColumnOf(table, key), 1); },
            py::arg("key"), "The value text of a parameter exactly as the table holds it.")
        .def(
            "column", [](const ParameterTable& table, const py::handle& key) { return ColumnOf(table, key); },
            py::arg("key"), "The column number of a parameter given by name or number.")
        .def_property_readonly(
            "names",
            [](const ParameterTable& table) {
                std::vector<std::string> names;
                for (int c = 0; c < table.columnCount(); ++c) names.push_back(ParameterName(table, c));
                return names;
            },
            "The name of every column; empty for the reserved columns (\"***\").")
        .def_property_readonly(
            "headers",
            [](const ParameterTable& table) {
                // Goes by the shown count; hidden columns are left out here, although copies and
                // to_state carry them.
                std::vector<std::string> headers;
                for (int c = 0; c < table.columnCount(); ++c) headers.push_back(table.cell(c, 0));
                return headers;
            },
            "The header texts of the shown columns.")
        .def_property_readonly(
            "texts",
            [](const ParameterTable& table) {
                std::vector<std::string> texts;
                for (int c = 0; c < table.columnCount(); ++c) texts.push_back(table.cell(c, 1));
                return texts;
            },
            "The value texts of the shown columns.")
        .def("__len__", &ParameterTable::columnCount, "The number of shown columns.")
        .def(
            "copy", [](const ParameterTable& table) { return table; }, "An independent copy.")
        .def("__copy__", [](const ParameterTable& table) { return table; })
        .def(
            "__deepcopy__", [](const ParameterTable& table, const py::handle&) { return table; }, py::arg("memo"))
        .def(
            "__eq__", [](const ParameterTable& a, const ParameterTable& b) { return stateOf(a).equal(stateOf(b)); },
            py::is_operator())
        .def("__repr__",
             [](const ParameterTable& table) {
                 std::string text = "<gentrans.Parameters";
                 // At most four columns are printed: a table of 60 ends with "... (60 columns)>",
                 // one of four or fewer just with ">".
                 const int shown = std::min(table.columnCount(), 4);
                 for (int c = 0; c < shown; ++c) text += " " + table.cell(c, 0) + "=" + table.cell(c, 1);
                 return text + (table.columnCount() > shown
                                    ? " ... (" + std::to_string(table.columnCount()) + " columns)>"
                                    : ">");
             })
        .def(py::pickle([](const ParameterTable& table) { return stateOf(table); },
                        [](const py::tuple& state) { return tableOf(state); }))
        .def("to_state", &stateOf, "The table as plain data: (headers, texts, shown column count).")
        .def_static("from_state", &tableOf, py::arg("state"), "The table that to_state() gave.");

    module.def(
        "data_set",
        [](int number) {
            if (number != 1 && number != 2) throw py::value_error("the built-in data sets are 1 and 2");
            return generatorTable(number);
        },
        py::arg("number") = 1, R"doc(
One of the two built-in 200 MW generators as a parameter table (60 columns).

Parameters
----------
number : int
    1 (GS_model_22_TWW_200_2, two rotor circuits per axis) or 2 (GS_model_33_TWW_200_2, three).
)doc");

    module.def(
        "rlc_parameters",
        [](const py::object& U, const py::object& R, const py::object& L, const py::object& C, const py::object& q0,
           const py::object& I0) {
            // Begins as data set 1, whose first columns are then overwritten. The generator's
            // other columns stay stored behind the shown ones.
            ParameterTable table = generatorTable(1);
            // Must have RlcColumnCount entries, in the order of RlcHeaders, because the loop pairs
            // them by position.
            const py::object values[] = {U, R, L, C, q0, I0};
            for (int c = 0; c < RlcColumnCount; ++c) {
                // The header has to be written before the check. holdsNumber recognises an RLC
                // table by the header of column 0; with the generator's header still there, U
                // would count as a name and a text such as "abc" would be accepted. The error
                // message also takes the parameter's name from this cell.
                table.setCell(c, 0, std::string(RlcHeaders[static_cast<std::size_t>(c)]));
                const std::string text = textOf(values[c]);
                checkNumberText(table, c, text);
                table.setCell(c, 1, text);
            }
            table.setColumnCount(RlcColumnCount);
            return table;
        },
        py::arg("U"), py::arg("R"), py::arg("L"), py::arg("C"), py::arg("q0") = 0, py::arg("I0") = 0, R"doc(
The six parameters of the series RLC circuit (run it with problem="rlc").

Parameters
----------
U, R, L, C : float or str
    Source voltage (V), resistance (ohm), inductance (H), capacitance (F).
q0, I0 : float or str
    Initial charge (C) and current (A).
)doc");

    module.def(
        "read_parameters",
        [](const py::handle& file, const ParameterTable* base) {
            const std::string path = PathOf(file);
            // A copy, so a file that fails halfway leaves the caller's base as it was.
            ParameterTable table = base ? *base : generatorTable(1);
            try {
                ReadParameterFile(table, path);
            } catch (const Error& e) {
                Raise(Errors().parameterFile, e.message());
            }
            return table;
        },
        py::arg("path"), py::arg("base") = nullptr, R"doc(
Reads a parameter file as the window's "Read Data from File" does.

The values land in a copy of `base` (data set 1 when not given); the headers stay those of the
base. Numbers come back in the general 15-digit format ("270e+6" reads as 270000000).

Raises
------
ParameterFileError
    The file cannot be opened, or its count line is not a whole number.
)doc");

    module.def(
        "write_parameters",
        [](const ParameterTable& table, const py::handle& file) {
            // Converted before the try, so that only an Error from the writing itself is turned
            // into ParameterFileError here.
            const std::string path = PathOf(file);
            try {
                WriteParameterFile(table, path);
            } catch (const Error& e) {
                Raise(Errors().parameterFile, e.message());
            }
        },
        py::arg("parameters"), py::arg("path"), R"doc(
Writes the header and value texts as the window's "Save Data to File" does.

The file is replaced only once it is complete.

Raises
------
ParameterFileError
    The file cannot be created.
)doc");
}

}  // namespace gentrans::python
