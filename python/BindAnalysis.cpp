/*
 * Exposes the machine analyses to Python and packs their C++ results into dictionaries, lists and
 * numpy arrays. The machine functions take a parameter table and run options, do the calculation
 * inside released and build their result objects only after it has returned; modesOf does that
 * packing for a single analysis as well as for a locus. Comparing a run with reference curves
 * accepts a path or a DataFrame, told apart by IsFrame. BindAnalysis must run once the module has
 * its Result class, because it attaches compare to that class as a method.
 */
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <limits>
#include <optional>

#include "core/Error.h"
#include "model/ResultLayout.h"
#include "model/RunVocabulary.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

// Spliced into the docstrings of operating_point, modes and locus after their own parameters. It
// starts with a line break and ends without one, to fit the fragments around it. The joined string
// is a temporary, which is enough because pybind11 copies a docstring while it registers the
// function.
constexpr const char* AnalysisOptionsDoc = R"doc(
problem : {"linear", "nonlinear"}
    The linear or saturated generator (the RLC circuit has no machine to analyse).
dt : {1e-3, 0.5e-3, 0.2e-3}
    The step of the run the operating point is meant to start.
method : {"rk6", "rk4"}
    The scheme of that run.
mode : {"grid", "separate"}
    Work in the power system (before it fails) or separate work.
dq_same : bool
    The same nonlinearity for axes d and q (nonlinear generator only).
transformer : bool
    A transformer of reactance Xtraf_r (column 58) between the terminals and the power system.)doc";

// The entry must be a valid index into ResultColumnNames, as it is not checked here. State numbers
// and the columns of deviations share this numbering.
std::string stateName(int entry) { return std::string(ResultColumnNames[static_cast<std::size_t>(entry)]); }

// Copies the values into a new array that owns its memory, so the array stays valid after the C++
// result behind it is gone.
py::array_t<double> arrayOf(const Vector& values) {
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// Called twice on the same rows, once per definition, so the exact and the classical dictionary
// have the same keys in the same order and can be compared name by name.
py::dict axisOf(const std::vector<StandardParameterRow>& rows, bool exact) {
    py::dict axis;
    for (const StandardParameterRow& row : rows) axis[py::str(row.name)] = exact ? row.exact : row.classical;
    return axis;
}

// Turns the modes into parallel arrays: index i is the same mode in each of them, in the order
// given. An empty list is valid and gives arrays of length 0. The electromechanical number is an
// index into these arrays too, so the modes must not be sorted or filtered here without adjusting
// it.
py::dict modesOf(const std::vector<Mode>& modes, int electromechanical) {
    const auto count = static_cast<py::ssize_t>(modes.size());
    py::array_t<std::complex<double>> eigenvalues(count);
    py::array_t<double> frequency(count), damping(count), timeConstant(count);
    py::array_t<bool> unstable(count);
    // A list rather than an array, because the number of dominant states can differ from mode to
    // mode.
    py::list dominant;
    for (py::ssize_t i = 0; i < count; ++i) {
        const Mode& m = modes[static_cast<std::size_t>(i)];
        eigenvalues.mutable_data()[i] = m.eigenvalue;
        frequency.mutable_data()[i] = m.frequencyHz;
        damping.mutable_data()[i] = m.dampingRatio;
        timeConstant.mutable_data()[i] = m.timeConstant;
        unstable.mutable_data()[i] = m.unstable;
        dominant.append(m.dominantStates);
    }
    py::dict result;
    result["eigenvalues"] = eigenvalues;
    result["frequency"] = frequency;
    result["damping"] = damping;
    result["time_constant"] = timeConstant;
    result["dominant"] = dominant;
    result["unstable"] = unstable;
    // Index 0 is a valid mode, so the test is for a negative number: 0 stays 0, while -1 becomes
    // None. Both branches are wrapped as py::object because the conditional operator needs a
    // common type.
    result["electromechanical"] =
        electromechanical >= 0 ? py::object(py::int_(electromechanical)) : py::object(py::none());
    return result;
}

// Rows are added in the order of the deviations, and a Python dictionary keeps that order. The
// variable name is the key, so of two deviations for the same column the later would replace the
// earlier.
py::dict deviationsOf(const std::vector<Deviation>& deviations) {
    py::dict table;
    for (const Deviation& d : deviations) {
        py::dict row;
        // No common span has no deviation to give: NaN, never a perfect 0.
        const double none = std::numeric_limits<double>::quiet_NaN();
        row["points"] = d.points;
        row["rmse"] = d.points ? d.rmse : none;
        row["largest"] = d.points ? d.largest : none;
        row["largest_at"] = d.points ? d.largestAt : none;
        table[py::str(stateName(d.column))] = row;
    }
    return table;
}

// Serves both the module function and the method of Result. The Python argument is converted
// first, then the comparison runs without the interpreter lock. A failure is only noted there, as
// text and flags, because raising a Python exception needs the lock back.
py::dict compare(const Result& result, const py::handle& file) {
    std::optional<ReferenceCurves> frame;
    // A frame is turned into curves here, while the lock is held, because that calls Python code.
    // A path is only extracted here; its file is read in CompareWithFile after the lock is
    // released, so a slow file does not stop other Python threads.
    if (IsFrame(file)) frame = ReferenceOf(file, "path");
    const std::string path = frame ? std::string() : PathOfArgument(file, "path");
    std::vector<Deviation> deviations;
    std::string failure;
    bool badFile = false, failed = false;
    {
        py::gil_scoped_release release;
        try {
            deviations = frame ? CompareWithReference(result.table, *frame) : CompareWithFile(result.table, path);
        } catch (const ReferenceFileError& e) {
            // The two flags have separate jobs: failed leads to the raise below, badFile selects
            // the ReferenceFileError class for it. The handler for other exceptions sets failed
            // alone, which gives the general error class.
            badFile = failed = true;
            failure = FailureText(e);
        } catch (const std::exception& e) {
            failed = true;
            failure = FailureText(e);
        }
    }
    // The block above has ended and its destructor has taken the lock again, so a Python exception
    // can be set from here on.
    if (failed) Raise(badFile ? Errors().referenceFile : Errors().error, failure);
    return deviationsOf(deviations);
}

constexpr const char* CompareDoc = R"doc(
The run against the curves of a CSV, as ``gentrans-cli --compare`` computes it: for each variable
of the file, over the common time span, the reference interpolated linearly onto the run's time
points.

The CSV has a header row with "time" and any of the 20 result names, then rows of numbers
(separator ',', or ';' or tab with a decimal comma). A pandas DataFrame of such columns (the
time a column or the index) stands for the file.

Returns
-------
dict
    ``{name: {"points": int, "rmse": float, "largest": float, "largest_at": float}}`` in the
    file's order; where the spans do not overlap ``points`` is 0 and the others NaN.

Raises
------
ReferenceFileError
    The file cannot be read (more than 64 MiB, or a pipe silent for 10 s) or is not such a
    CSV; the message names the line and column.
)doc";

}  // namespace

// Judges by attributes, so pandas need not be imported. All three are needed: a str also has an
// index method, for example, but no to_csv, and is therefore taken as a path.
bool IsFrame(const py::handle& reference) {
    return py::hasattr(reference, "to_csv") && py::hasattr(reference, "columns") && py::hasattr(reference, "index");
}

// Gives reference curves from either kind of argument; the argument name is used only when the
// object is taken as a path.
ReferenceCurves ReferenceOf(const py::handle& reference, const char* argument) {
    if (IsFrame(reference)) {
        // The helper is Python code and has to run before released is entered. What it returns is
        // copied into a std::string, so the parsing that follows touches no Python object.
        const std::string text =
            py::module_::import("gentrans._checks").attr("reference_csv")(reference).cast<std::string>();
        return released([&] { return ParseReferenceCsv(text, "the DataFrame"); });
    }
    const std::string path = PathOfArgument(reference, argument);
    return released([&] { return ReadReferenceCsv(path); });
}

void BindAnalysis(py::module_& module) {
    // The standard parameters depend on neither step nor scheme: the defaults stand in for them.
    module.def(
        "machine_parameters",
        [](const ParameterTable& parameters, const std::string& problem, const std::string& mode, bool dqSame) {
            const RunSettings defaults;
            const RunSettings settings = SettingsOf(problem, defaults.duration, StepChoices[0].seconds,
                                                    std::string(SchemeWord(defaults.scheme)), mode, dqSame);
            const MachineStandardParameters machine = released([&] { return MachineParameters(parameters, settings); });
            const std::vector<StandardParameterRow> rows = StandardParameterRows(machine);
            py::dict units;
            for (const StandardParameterRow& row : rows) units[py::str(row.name)] = row.unit;
            py::dict result;
            result["exact"] = axisOf(rows, true);
            result["classical"] = axisOf(rows, false);
            result["units"] = units;
            return result;
        },
        py::arg("parameters"), py::kw_only(), py::arg("problem") = "linear", py::arg("mode") = "grid",
        py::arg("dq_same") = true, R"doc(
The standard parameters of the machine (Xd, X'd, X''d, T'd0, ... for both axes, the third-order
ones where the model type keeps three rotor circuits), as ``gentrans-cli --machine-parameters``.

``exact`` comes from the poles and zeros of the operational inductances Ld(s) and Lq(s) of the
circuit (mutual leakages included); ``classical`` from the textbook formulas taking one rotor
circuit at a time. Reactances in per unit, time constants in seconds.

Returns
-------
dict
    ``{"exact": {name: value}, "classical": {name: value}, "units": {name: "p.u." or "s"}}``

Raises
------
CalculationError
    The model cannot be prepared or the circuit has no standard parameters (the message).
)doc");

    module.def("operating_point",
               WithAnalysisKeywords(+[](const RunSettings& settings, const ParameterTable& parameters) {
                   const SteadyState steady = released([&] { return FindSteadyState(parameters, settings); });
                   // A reference into steady, which therefore has to live until the dictionary is
                   // complete.
                   const OperatingPoint& point = steady.point;
                   py::dict states;
                   // Names just the states the model solves for; the complete row, with the
                   // remaining columns, goes out separately under "state".
                   for (int k : steady.activeStates)
                       states[py::str(stateName(k))] = point.state[static_cast<std::size_t>(k)];
                   py::dict result;
                   result["states"] = states;
                   result["field_voltage"] = point.fieldVoltage;
                   result["P"] = point.activePower;
                   result["Q"] = point.reactivePower;
                   result["U"] = point.terminalVoltage;
                   result["distance_from_zero_start"] = point.distanceFromDefaultStart;
                   result["farthest_state"] = point.farthestState;
                   result["state"] = arrayOf(point.state);
                   result["run_start"] = arrayOf(point.runStart);
                   result["run_start_offset"] = point.runStartOffset;
                   result["iterations"] = point.iterations;
                   result["largest_scaled_derivative"] = point.largestScaledDerivative;
                   result["stable"] = point.stable;
                   result["largest_real_part"] = point.largestRealPart;
                   py::list equilibria;
                   // Counts by index because chosen is a position in this list: with three
                   // equilibria and chosen equal to 1, the entries are marked False, True, False.
                   for (std::size_t i = 0; i < point.equilibria.size(); ++i) {
                       const Equilibrium& e = point.equilibria[i];
                       py::dict entry;
                       entry["state"] = arrayOf(e.state);
                       // The fixed indices 10 and 12 depend on the column order of the state row.
                       // If that order changes, these two lines have to change with it, or delta
                       // and beta silently show other columns.
                       entry["delta"] = e.state[10];
                       entry["beta"] = e.state[12];
                       entry["largest_real_part"] = e.largestRealPart;
                       entry["stable"] = e.stable;
                       entry["control_angle_in_range"] = e.controlAngleInRange;
                       entry["from_no_load"] = e.fromNoLoad;
                       entry["chosen"] = i == point.chosen;
                       equilibria.append(entry);
                   }
                   result["equilibria"] = equilibria;
                   return result;
               }),
               py::arg("parameters"), py::kw_only(), GENTRANS_ANALYSIS_KEYWORD_ARGS,
               (std::string(R"doc(
The steady state of the generator before the power system fails (or in separate work), as
``gentrans-cli --operating-point``: a Newton solve of the model's own derivative.

Parameters
----------
parameters : Parameters)doc") +
                AnalysisOptionsDoc + R"doc(

Returns
-------
dict
    ``states``: the currents, w (rad/s), delta, alfa, beta (rad) the model solves for;
    ``field_voltage``, ``P``, ``Q``, ``U`` (relative); ``distance_from_zero_start``: how far
    the specified start (zero currents) is, relative, largest in ``farthest_state``;
    ``state``: the 20-entry row (numpy) at t = 0; ``run_start``: the row a steady run starts
    from (``run(..., start="steady")``), ``run_start_offset`` away; ``iterations`` and
    ``largest_scaled_derivative`` of the solve; ``stable`` and ``largest_real_part`` (1/s) of
    its eigenvalues; ``equilibria``: every distinct equilibrium the search found, each a dict
    with ``state``, ``delta``, ``beta``, ``largest_real_part``, ``stable``,
    ``control_angle_in_range``, ``from_no_load`` and ``chosen`` (the operating point).

Raises
------
CalculationError
    No operating point exists or the solve does not converge (the program's message).
)doc")
                   .c_str());

    module.def("modes", WithAnalysisKeywords(+[](const RunSettings& settings, const ParameterTable& parameters) {
                   // The operating point and the linearisation are both computed in this one call,
                   // so the binding needs no earlier call of operating_point.
                   const ModesOfMachine machine = released([&] { return Modes(parameters, settings); });
                   const SmallSignalModel& linear = machine.linear;
                   // Takes the same dictionary that locus uses for each of its points and adds
                   // what applies to a single linearisation only: the participation matrix, the
                   // state names and the Jacobian data.
                   py::dict result = modesOf(linear.modes, linear.electromechanicalMode);
                   const auto modeCount = static_cast<py::ssize_t>(linear.modes.size());
                   const auto stateCount = static_cast<py::ssize_t>(linear.states.size());
                   // Row i belongs to eigenvalue i, and column k to the k-th state: element (2, 0)
                   // is the participation of the first state in the third mode.
                   py::array_t<double> participation({modeCount, stateCount});
                   // Each participation vector must have at least as many entries as
                   // linear.states. The vector is indexed without a check; mutable_at checks the
                   // bounds of the numpy array alone.
                   for (py::ssize_t i = 0; i < modeCount; ++i)
                       for (py::ssize_t k = 0; k < stateCount; ++k)
                           participation.mutable_at(i, k) =
                               linear.modes[static_cast<std::size_t>(i)].participation[static_cast<std::size_t>(k)];
                   result["participation"] = participation;
                   result["states"] = linear.stateNames;
                   result["analytic_jacobian"] = linear.analyticJacobian;
                   result["jacobian_discrepancy"] = linear.jacobianDiscrepancy;
                   return result;
               }),
               py::arg("parameters"), py::kw_only(), GENTRANS_ANALYSIS_KEYWORD_ARGS,
               (std::string(R"doc(
The small-signal modes at the operating point, as ``gentrans-cli --modes``: the model
linearised there, one entry per real eigenvalue or complex pair (imaginary part >= 0).

Parameters
----------
parameters : Parameters)doc") +
                AnalysisOptionsDoc + R"doc(

Returns
-------
dict
    ``eigenvalues`` (complex numpy array, 1/s), ``frequency`` (Hz), ``damping`` (ratio),
    ``time_constant`` (s, inf where not decaying), ``dominant`` (the states with at least a
    third of the largest participation, per mode), ``unstable`` (bool per mode: the real part
    exceeds 1e-6 1/s), ``participation`` (modes x states),
    ``states`` (their names), ``electromechanical`` (index of the rotor oscillation or None),
    ``analytic_jacobian`` and ``jacobian_discrepancy``.

Raises
------
CalculationError
    No operating point, or the eigenvalue solver failed (the program's message).
)doc")
                   .c_str());

    module.def(
        "locus",
        WithAnalysisKeywords(+[](const RunSettings& settings, const ParameterTable& parameters,
                                 const py::handle& parameter, const std::vector<double>& values) {
            // Resolved once, before the calculation: ColumnOf reads a Python object and may raise
            // KeyError, IndexError or TypeError, so a wrong parameter is reported before any
            // operating point is searched.
            const int column = ColumnOf(parameters, parameter);
            const std::vector<LocusPoint> locus = released([&] { return Locus(parameters, settings, column, values); });
            py::list points;
            for (const LocusPoint& point : locus) {
                // A point with a message gets its entry like the others, so the positions in the
                // list still match those of the points. If the second of three has no modes, its
                // arrays are empty and the third entry is still the third point.
                py::dict entry = modesOf(point.modes, point.electromechanicalMode);
                entry["value"] = point.value;
                // An empty message means that the point succeeded; it becomes None, so that
                // callers can tell success from failure without comparing texts.
                entry["message"] = point.message.empty() ? py::object(py::none()) : py::object(py::str(point.message));
                points.append(entry);
            }
            return points;
        }),
        py::arg("parameters"), py::arg("parameter"), py::arg("values"), py::kw_only(), GENTRANS_ANALYSIS_KEYWORD_ARGS,
        (std::string(R"doc(
The eigenvalues as one parameter moves, as ``gentrans-cli --modes --locus``: for each value the
parameter is set, the operating point found and the model linearised.

Parameters
----------
parameters : Parameters
    Not changed.
parameter : str or int
    By name ("LD1") or column number.
values : sequence of float)doc") +
         AnalysisOptionsDoc + R"doc(

Returns
-------
list of dict
    One per value, in order: ``value``, ``message`` (None, or why that point has no operating
    point or modes; its arrays are then empty) and the entries of :func:`modes` but the
    participation.
)doc")
            .c_str());

    // The plain function has no implicit self, so both arguments are named here, unlike in the
    // method below.
    module.def("compare", &compare, py::arg("result"), py::arg("path"), CompareDoc);
    // The class already exists, so the details that class_::def would fill in are given by hand.
    // is_method has to come before the argument: it makes pybind11 add self on its own, which is
    // why only the path is named. sibling passes on a compare that the class may already have, so
    // that the new one joins its overloads, or None if there is none.
    module.attr("Result").attr("compare") = py::cpp_function(
        &compare, py::name("compare"), py::is_method(module.attr("Result")),
        py::sibling(py::getattr(module.attr("Result"), "compare", py::none())), py::arg("path"), CompareDoc);
}

}  // namespace gentrans::python
