/*
 * Exposes the result table of a run to Python as read-only numpy views, a pandas frame and a
 * picklable state. A key goes through columnIndex to columnView, which, like to_numpy, ends in
 * view: there an array is laid over the table with the Python object as its base. Such arrays hold
 * raw pointers into the table, so a table that has rows must not be replaced. Pickling leaves
 * through stateOf and returns through resultOf, so these two must agree on the order of the
 * tuple's entries.
 */
#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "model/ResultLayout.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

// Turns a Python key into a column number, or raises the error Python expects for it: KeyError for
// an unknown name, IndexError for a number out of range, TypeError for another kind of key.
// Negative numbers do not count from the end as in a list: r[-1] raises IndexError.
std::size_t columnIndex(const py::handle& key) {
    if (py::isinstance<py::str>(key)) {
        const std::string name = key.cast<std::string>();
        if (const int column = ResultColumn(name); column >= 0) return static_cast<std::size_t>(column);
        throw py::key_error("no result column is named '" + name + "'");
    }
    if (IsIndex(key)) {
        // PyNumber_Index returns a new reference, so it is stolen here; borrowing it would leak
        // one integer per lookup.
        const long column = py::reinterpret_steal<py::int_>(PyNumber_Index(key.ptr())).cast<long>();
        if (column < 0 || column >= ResultColumnCount)
            throw py::index_error("result column " + std::to_string(column) + " is not between 0 and 19");
        return static_cast<std::size_t>(column);
    }
    throw py::type_error("a result column is named (\"If\") or numbered (0 to 19)");
}

// A read-only array over the table's memory; the Result object is its base, so the table lives
// as long as any view of it.
py::array view(const py::object& owner, std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides,
               const double* data) {
    // With data and an owner, pybind11 makes an array over the memory instead of a copy. With null
    // data numpy allocates its own block, which is harmless here because null is passed just for a
    // table without rows.
    py::array array(py::dtype::of<double>(), std::move(shape), std::move(strides), data, owner);
    // An array over foreign memory with a base that is no array starts out writable, so the flag
    // is cleared by hand; otherwise Python code could change the stored results.
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

// Strides are in bytes. The table lies row by row, so neighbours in a column are a whole row
// apart: 20 columns of 8 bytes make 160 bytes, and column 2 starts 16 bytes into the first row.
py::array columnView(const py::object& self, std::size_t column) {
    const Result& result = self.cast<const Result&>();
    const auto rows = static_cast<py::ssize_t>(result.table.rowCount());
    return view(self, {rows}, {static_cast<py::ssize_t>(ResultColumnCount * sizeof(double))},
                result.table.empty() ? nullptr : result.table.row(0) + column);
}

py::tuple columnNames() {
    py::list names;
    // The size is passed along because a string_view need not end in a null character.
    for (std::string_view name : ResultColumnNames) names.append(py::str(name.data(), name.size()));
    return py::tuple(names);
}

// The table's bytes as they are (bit for bit), the sweep's change and the attributes the package
// adds (the run's options).
py::tuple stateOf(const py::object& self) {
    const Result& result = self.cast<const Result&>();
    const std::size_t rows = result.table.rowCount();
    // The rows are taken as one contiguous block from row 0. An empty table has no row 0 to point
    // at, so the empty literal stands in with a length of zero.
    const py::bytes data(result.table.empty() ? "" : reinterpret_cast<const char*>(result.table.row(0)),
                         rows * ResultColumnCount * sizeof(double));
    py::object change = result.changePercent ? py::object(py::float_(*result.changePercent)) : py::none();
    // The last entry is the property's value and so carries two facts at once: None for a run
    // without events, NaN for events without a pole slip, otherwise the time. resultOf takes them
    // apart again.
    return py::make_tuple(data, rows, change, self.attr("__dict__"), self.attr("pole_slip_time"));
}

// A state from a pickle may come from anyone: the bytes must hold exactly the rows it claims.
std::pair<Result, py::dict> resultOf(const py::object& given) {
    constexpr const char* shape = "a result state is (table bytes, rows, change, attributes[, pole slip time])";
    if (!py::isinstance<py::tuple>(given)) throw py::type_error(shape);
    const auto state = py::reinterpret_borrow<py::tuple>(given);
    if (state.size() != 4 && state.size() != 5) throw py::value_error(shape);
    // A state of four entries is accepted as well and is read as a run without events, as is None
    // in the fifth place.
    const bool withEvents = state.size() == 5 && !state[4].is_none();
    if (withEvents && !py::isinstance<py::float_>(state[4]))
        throw py::type_error("the pole slip time of a result state is a number or None");
    if (!py::isinstance<py::bytes>(state[0])) throw py::type_error("the table of a result state is bytes");
    if (!IsIndex(state[1])) throw py::type_error("the row count of a result state is a whole number");
    if (!state[2].is_none() && !py::isinstance<py::float_>(state[2]) && !IsIndex(state[2]))
        throw py::type_error("the change of a result state is a number or None");
    if (!py::isinstance<py::dict>(state[3])) throw py::type_error("the attributes of a result state are a dict");
    const std::string data = state[0].cast<std::string>();
    const long long rows = py::reinterpret_steal<py::int_>(PyNumber_Index(state[1].ptr())).cast<long long>();
    constexpr std::size_t rowBytes = ResultColumnCount * sizeof(double);
    // The byte count is divided instead of multiplying the claimed rows, since a huge claim could
    // overflow the product and match by accident. For example, 320 bytes hold 320 / 160 = 2 rows,
    // so a claim of 3 is refused. The negative test comes first, before the cast to an unsigned
    // type.
    if (rows < 0 || data.size() % rowBytes != 0 || data.size() / rowBytes != static_cast<std::size_t>(rows))
        throw py::value_error("a result state's table does not hold its rows");
    Result result;
    if (rows > 0) {
        result.table = ResultTable(static_cast<std::size_t>(rows), ResultColumnCount);
        std::memcpy(result.table.row(0), data.data(), data.size());
    }
    if (!state[2].is_none()) result.changePercent = state[2].cast<double>();
    result.withEvents = withEvents;
    // NaN means events without a pole slip, so the time stays unset while withEvents is already
    // true; the property then gives NaN again.
    if (withEvents && !std::isnan(state[4].cast<double>())) result.poleSlipTime = state[4].cast<double>();
    return {std::move(result), state[3].cast<py::dict>()};
}

}  // namespace

void BindResult(py::module_& module) {
    py::class_<Result> resultClass(module, "Result", py::dynamic_attr(), R"doc(
The result table of one run: one row per stored time point, 20 columns.

Columns: time, Id, If, iD1, iD2, Iq, iQ1, iQ2, iQ3, w, delta, alfa, beta (integrated), Ud, Uq, U,
I, P, Te, IU (outputs). For the RLC circuit column 1 is the charge and column 2 the current.
``r["If"]``, ``r[2]``, ``r.time`` and ``r.to_numpy()`` are read-only numpy arrays over the table
itself, not copies; the table stays alive while any of them does.
)doc");
    ConstructOnNew<Result>(
        resultClass, +[] { return Result{}; });
    // Restores a pickled state into an object that already exists, which is why it assigns to self
    // and returns nothing.
    DefAssigning(
        resultClass, "__setstate__", "setstate",
        [](const py::object& self, const py::object& state) {
            Result& result = self.cast<Result&>();
            // Numpy views of a table point into its memory: only an empty result takes a state.
            if (!result.table.empty()) throw py::type_error("a Result's table cannot be replaced: arrays may view it");
            // The whole state is checked and built before self is touched, so a bad one raises and
            // leaves the object as it was.
            auto [restored, attributes] = resultOf(state);
            result = std::move(restored);
            self.attr("__dict__").attr("update")(attributes);
        },
        py::arg("state"));
    resultClass
        .def_property_readonly(
            "columns", [](const Result&) { return columnNames(); }, "The 20 column names.")
        .def_property_readonly(
            "time", [](const py::object& self) { return columnView(self, 0); }, "The time column (s).")
        .def(
            "__getitem__",
            [](const py::object& self, const py::handle& key) { return columnView(self, columnIndex(key)); },
            py::arg("column"), "A column by name or number, as a numpy view.")
        .def(
            "to_numpy",
            [](const py::object& self) {
                const Result& result = self.cast<const Result&>();
                const auto rows = static_cast<py::ssize_t>(result.table.rowCount());
                constexpr auto rowBytes = static_cast<py::ssize_t>(ResultColumnCount * sizeof(double));
                // Here both steps are given, 160 bytes to the next row and 8 to the next column,
                // so element [3, 2] lies 3 * 160 + 2 * 8 = 496 bytes from the start.
                return view(self, {rows, static_cast<py::ssize_t>(ResultColumnCount)},
                            {rowBytes, static_cast<py::ssize_t>(sizeof(double))},
                            result.table.empty() ? nullptr : result.table.row(0));
            },
            "The whole table as a (rows, 20) numpy view.")
        .def(
            "to_pandas",
            [](const py::object& self) {
                // Imported at the call, so the module itself loads without pandas.
                py::module_ pandas = py::module_::import("pandas");
                return pandas.attr("DataFrame")(self.attr("to_numpy")(), py::arg("columns") = columnNames(),
                                                py::arg("copy") = false);
            },
            "The table as a pandas DataFrame over the same memory (needs pandas).")
        .def_property_readonly(
            "change",
            [](const Result& result) -> py::object {
                if (!result.changePercent) return py::none();
                return py::float_(*result.changePercent);
            },
            "A sweep run's change of the swept parameter in percent; None for a single run.")
        .def_property_readonly(
            "pole_slip_time",
            [](const Result& result) -> py::object {
                // withEvents is asked first, because an unset poleSlipTime alone cannot tell a run
                // without events from one that kept in step.
                if (!result.withEvents) return py::none();
                return py::float_(result.poleSlipTime ? *result.poleSlipTime
                                                      : std::numeric_limits<double>::quiet_NaN());
            },
            "A run with events: the time (s) of its first pole slip after the first event (the rotor angle "
            "more than pi from its value before), NaN when it keeps in step; None for a run without events.")
        .def(
            "__len__", [](const Result& result) { return result.table.rowCount(); }, "The number of rows.")
        .def("__getstate__", &stateOf)

        .def("__repr__", [](const Result& result) {
            // std::to_string writes six decimals, so a change of -25 reads "change -25.000000 %".
            // A pole slip is shown when there is one; NaN does not appear.
            std::string text = "<gentrans.Result " + std::to_string(result.table.rowCount()) + " rows";
            if (result.changePercent) text += ", change " + std::to_string(*result.changePercent) + " %";
            if (result.poleSlipTime) text += ", pole slip at " + std::to_string(*result.poleSlipTime) + " s";
            return text + ">";
        });
}

}  // namespace gentrans::python
