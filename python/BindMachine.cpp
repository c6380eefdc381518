/*
 * Lets Python build a parameter table from a machine's standard parameters, given as keywords or
 * in a file, and write a table's machine back to a file. Both ways in fill a MachineSheet and
 * apply it to a copy of the base table, so the caller's table is not changed. They differ in how
 * they report an Error: ValueError for keywords, ParameterFileError for files.
 */
#include <string>

#include "analysis/MachineTable.h"
#include "core/Error.h"
#include "model/DataSets.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

// Returns a copy in either case. A null base, which is what None from Python arrives as, gives the
// generator headers with data set 1.
ParameterTable baseTable(const ParameterTable* base) {
    if (base) return *base;
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    return table;
}

// Lists the names as a caller has to type them, since an apostrophe cannot stand in a Python
// keyword: Xd'' is shown as Xd__.
std::string namesText() {
    std::string list;
    for (const std::string& name : DatasheetNames()) {
        std::string keyword = name;
        for (char& c : keyword)
            if (c == '\'') c = '_';
        list += (list.empty() ? "" : ", ") + keyword;
    }
    return list + ", definition, saturation";
}

MachineSheet sheetOf(const py::kwargs& values) {
    MachineSheet sheet;
    for (const auto& [key, value] : values) {
        const std::string name = key.cast<std::string>();
        // The two words are dealt with before the numeric fields, and the continue keeps them away
        // from the number check, which would refuse a str.
        if (name == "definition" || name == "saturation") {
            if (!py::isinstance<py::str>(value)) throw py::type_error(name + " is a word (str)");
            const std::string word = value.cast<std::string>();
            if (name == "definition") {
                if (word != "exact" && word != "classical")
                    throw py::value_error("definition is 'exact' or 'classical', not '" + word + "'");
                sheet.definition = word == "exact" ? StandardDefinition::Exact : StandardDefinition::Classical;
            } else {
                if (word != "quadratic" && word != "exponential" && word != "none")
                    throw py::value_error("saturation is 'quadratic', 'exponential' or 'none', not '" + word + "'");
                sheet.saturation = word;
            }
            continue;
        }
        // The pointer leads into sheet itself, so the assignment below fills the field directly.
        // Null means that the name is unknown.
        double* field = MachineSheetField(sheet, name);
        if (!field)
            throw py::type_error("machine_from_standard() got an unknown keyword '" + name + "'; the names are " +
                                 namesText());
        // bool is tested first because Python's bool is a kind of int: without this, Xd=True would
        // be stored as 1.0. The test for __float__ lets numpy scalars through.
        if (py::isinstance<py::bool_>(value) ||
            !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value) || py::hasattr(value, "__float__")))
            throw py::type_error(name + " is a number (per unit, s, VA, V, Hz)");
        *field = value.cast<double>();
    }
    return sheet;
}

}  // namespace

void BindMachine(py::module_& module) {
    module.def(
        "machine_from_standard",
        [](const ParameterTable* base, const py::kwargs& values) {
            ParameterTable table = baseTable(base);
            // The base argument is bound by name and is therefore not among these keywords.
            const MachineSheet sheet = sheetOf(values);
            try {
                ApplyMachineSheet(table, sheet);
            } catch (const Error& e) {
                // The table is a local copy, so one left half changed by the failure is dropped
                // here.
                throw py::value_error(e.message());
            }
            return table;
        },
        py::arg("base") = nullptr, R"doc(
The parameter table of a machine given by its standard parameters.

Keywords are the datasheet's names with ``_`` for ``'``: ``Xd``, ``Xd_``, ``Xd__``, ``Xd___``,
``Td0_``, ``Td0__``, ``Td0___`` (open circuit) or ``Td_``, ``Td__``, ``Td___`` (short circuit), the
same for ``q``; ``Xl``, ``Ra``, ``Xc`` (the characteristic reactance, Xl when not given), ``H``
(s), ``D``, ``S10``, ``S12``; the rating ``Sn`` (VA), ``Un`` (V), ``fn`` (Hz), ``p``; and
``definition="exact"`` (default) or ``"classical"``. Values not given are those of `base`
(data set 1 when not given); the model type is the highest order given.

Raises
------
TypeError
    An unknown keyword or a value that is no number.
ValueError
    A set that no circuit realises, naming the parameter and the reason.
)doc");

    module.def(
        "read_machine",
        [](const py::handle& file, const ParameterTable* base) {
            // Converted outside the try, so that only errors from reading and applying the sheet
            // become ParameterFileError here.
            const std::string path = PathOf(file);
            ParameterTable table = baseTable(base);
            try {
                ApplyMachineSheet(table, ReadMachineSheet(path));
            } catch (const Error& e) {
                Raise(Errors().parameterFile, e.message());
            }
            return table;
        },
        py::arg("path"), py::arg("base") = nullptr, R"doc(
Reads a machine's datasheet (``name = value`` lines) or its GENROU or GENSAL dynamic-data record
into a copy of `base` (data set 1 when not given), as ``gentrans-cli --machine`` does.

Raises
------
ParameterFileError
    The file cannot be read, or a line, name, unit or value is bad, or no circuit realises the
    machine; the message names the line or the parameter.
)doc");

    module.def(
        "write_machine",
        [](const ParameterTable& table, const py::handle& file) {
            const std::string path = PathOf(file);
            try {
                // The path also decides the form of the record. The sheet is complete before
                // WriteMachineSheet is entered, so a machine that MachineSheetOfTable refuses
                // never gets as far as the file.
                WriteMachineSheet(MachineSheetOfTable(table, RecordFormOfPath(path)), path);
            } catch (const Error& e) {
                Raise(Errors().parameterFile, e.message());
            }
        },
        py::arg("parameters"), py::arg("path"), R"doc(
Writes the table's machine as a GENROU or GENSAL record (a path ending in .dyr; model type 2) or
as a datasheet of exact standard parameters (.txt). Nothing is written on failure.

Raises
------
ParameterFileError
    The machine does not fit the form, or the file cannot be created.
)doc");
}

}  // namespace gentrans::python
