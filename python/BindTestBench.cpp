/*
 * Offers the machine tests and parameter fits of the C++ analysis code to Python as functions that
 * return plain dicts, lists and numpy arrays. Each function works in three stages: with the GIL
 * held it turns its arguments into C++ values and checks them, without the GIL it computes, and
 * with the GIL again it builds the Python result. That order matters, because Python objects may
 * not be touched in the middle stage. The longer computations run through `interruptible` on a
 * worker thread that can outlive the call, so their lambdas capture copies; the frequency response
 * fit runs through `released` on the calling thread and may use references. No state is kept
 * between calls.
 */
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>

#include "analysis/FrequencyResponse.h"
#include "analysis/FrequencyResponseFit.h"
#include "analysis/Identification.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/ShortCircuitTest.h"
#include "model/ParameterNames.h"
#include "model/Scenario.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

// Copies a C++ vector into a new one-dimensional numpy array that owns its storage, so the array
// stays valid after the vector is gone. It allocates a Python object, so call it only with the GIL
// held. An empty vector gives an array of length 0.
template <class T>
py::array_t<T> arrayOf(const std::vector<T>& values) {
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// Builds the settings shared by the functions below that take the run keywords. The 5.0 is the run
// duration, which none of them offers through this helper: `short_circuit_test` hands its own
// duration to the computation separately.
RunSettings settingsOf(const std::string& problem, double dt, const std::string& method, const std::string& mode,
                       bool dqSame, const std::vector<std::string>& events) {
    RunSettings settings = SettingsOf(problem, 5.0, dt, method, mode, dqSame);
    // An empty list leaves the events as SettingsOf set them. Otherwise the texts are parsed
    // through `released`, so a parse failure reaches Python by way of RaiseFailure, like any
    // failed computation. Capturing by reference is fine here because `released` finishes on this
    // thread before it returns.
    if (!events.empty()) settings.events = released([&] { return ParseEvents(events); });
    return settings;
}

// Bundles what `fit` and `sensitivity` compare a run with. It reads the reference from a Python
// object, so it must run with the GIL held and before the computation starts; the Recording it
// returns is then copied into the worker.
Recording recordingOf(const ParameterTable& parameters, const py::handle& reference, const RunSettings& settings,
                      const std::string& start, bool shortCircuitScenario) {
    // Checked before the reference is read, so a misspelt start costs no file access. The
    // comparison is exact: "steady" and "zero" pass, "Steady" raises ValueError.
    if (start != "zero" && start != "steady")
        throw py::value_error("start must be 'zero' or 'steady', not '" + start + "'");
    // The members are filled by position, and the two neighbouring flags are both bool: swapping
    // them would still compile. A start of "steady" gives true for the first, "zero" gives false.
    return Recording{parameters, settings, start == "steady", shortCircuitScenario,
                     ReferenceOf(reference, "reference")};
}

// A parameter by name or column, or a tuple (name or column, lower, upper).
FittedParameter fittedOf(const ParameterTable& table, const py::handle& item) {
    FittedParameter p;
    // Only a tuple is read as a bounded parameter. Any other object, a list included, goes whole
    // to ColumnOf, which accepts a name or a number and raises for the rest.
    if (py::isinstance<py::tuple>(item)) {
        const py::tuple t = item.cast<py::tuple>();
        // The size is checked before the entries are read, so t[0] to t[2] exist below. For
        // example, ("Xd", 1.0, 2.5) gives the column of Xd with lower 1.0 and upper 2.5.
        if (t.size() != 3) throw py::value_error("a bounded parameter is (name, lower, upper)");
        p.column = ColumnOf(table, t[0]);
        p.lower = t[1].cast<double>();
        p.upper = t[2].cast<double>();
        // Marks the bounds as given by the caller. In the other branch the flag and both bounds
        // keep the defaults of FittedParameter.
        p.bounded = true;
    } else {
        p.column = ColumnOf(table, item);
    }
    return p;
}

}  // namespace

// Registers the functions on the module. pybind11 matches each py::arg to a lambda parameter by
// position, not by name, so a parameter added, removed or moved in a lambda needs the same change
// in its argument list. What follows py::kw_only() can be passed by keyword only.
void BindTestBench(py::module_& module) {
    module.def(
        "ssfr",
        [](const ParameterTable& parameters, const std::string& problem, double low, double high, int pointsPerDecade) {
            // Only the problem is the caller's choice here; step, method, mode and the dq flag are
            // fixed. The settings are built before the frequencies are checked, so a bad problem
            // name is reported first.
            const RunSettings settings = settingsOf(problem, 1e-3, "rk6", "grid", true, {});
            // The comparisons are negated so that NaN is refused too: `low > 0` is false for NaN,
            // hence `!(low > 0)` is true. Equal limits pass, as with low = high = 1.
            if (!(low > 0) || !(high >= low) || pointsPerDecade < 1)
                throw py::value_error("the frequencies need 0 < low <= high and at least one point per decade");
            // The lambda ignores the cancel flag, so Ctrl+C cannot shorten the calculation: after
            // the grace period the worker is left to finish and its result is dropped. That is why
            // everything is captured by value.
            const FrequencyResponse f =
                interruptible([parameters, settings, low, high, pointsPerDecade](const std::atomic<bool>&) {
                    // Built inside the worker so that a model that cannot be prepared is reported
                    // through RaiseFailure, not as a bare C++ exception.
                    const ModelEvaluation model(parameters, settings);
                    return StandstillFrequencyResponse(model, LogFrequencyGrid(low, high, pointsPerDecade));
                });
            py::dict result;
            result["frequency"] = arrayOf(f.frequency);
            result["Ld"] = arrayOf(f.Ld);
            result["Lq"] = arrayOf(f.Lq);
            result["sG"] = arrayOf(f.sG);
            return result;
        },
        py::arg("parameters"), py::kw_only(), py::arg("problem") = "linear", py::arg("low") = 0.001,
        py::arg("high") = 1000.0, py::arg("points_per_decade") = 10, R"doc(
The standstill frequency response, as ``gentrans-cli --ssfr``: the operational inductances Ld(jw),
Lq(jw) (per unit) and the armature-to-field transfer sG(jw) of the circuit at standstill.

Returns
-------
dict
    ``frequency`` (Hz, logarithmic grid from ``low`` to ``high``), ``Ld``, ``Lq``, ``sG``
    (complex numpy arrays; ``numpy.abs`` and ``numpy.angle`` give the Bode plots). Ld(0) = Xd,
    Ld(inf) = X''d; the corners are the exact time constants of ``machine_parameters``.

Raises
------
CalculationError
    The model cannot be prepared (the program's message).
)doc");

    module.def(
        "short_circuit_test",
        [](const ParameterTable& parameters, const std::string& problem, double dt, const std::string& method,
           bool dqSame, double duration) {
            const RunSettings settings = settingsOf(problem, dt, method, "grid", dqSame, {});
            // The flag passed by address lives in the state that the worker shares with this call,
            // so the pointer stays valid even when the call has returned and the worker still
            // runs.
            const ShortCircuitTestResult r =
                interruptible([parameters, settings, duration](const std::atomic<bool>& cancelled) {
                    return RunShortCircuitTest(parameters, settings, duration, &cancelled);
                });
            py::dict test, exact, units;
            // One pass fills the three dicts under the same keys, so test[name], exact[name] and
            // units[name] always describe the same quantity.
            for (const ShortCircuitRow& row : ShortCircuitRows(r)) {
                test[py::str(row.name)] = row.test;
                exact[py::str(row.name)] = row.exact;
                units[py::str(row.name)] = row.unit;
            }
            std::vector<double> ac, dc;
            // Both fitted curves are evaluated at the recorded time points, which makes ac[i] and
            // dc[i] belong to time[i] and to the phase currents at i. The comma keeps both calls
            // in the loop's single statement.
            for (double t : r.currents.time)
                ac.push_back(AcEnvelope(r.fitted, r.U, r.Xd, t)), dc.push_back(DcComponent(r.fitted, t));
            py::dict result;
            result["test"] = test;
            result["exact"] = exact;
            result["units"] = units;
            result["time"] = arrayOf(r.currents.time);
            result["ia"] = arrayOf(r.currents.a);
            result["ib"] = arrayOf(r.currents.b);
            result["ic"] = arrayOf(r.currents.c);
            result["ac"] = arrayOf(ac);
            result["dc"] = arrayOf(dc);
            result["ac_residual"] = r.fitted.acResidual;
            result["dc_residual"] = r.fitted.dcResidual;
            return result;
        },
        py::arg("parameters"), py::kw_only(), py::arg("problem") = "linear", py::arg("dt") = 1e-3,
        py::arg("method") = "rk6", py::arg("dq_same") = true, py::arg("duration") = 5.0, R"doc(
The sudden three-phase short circuit from no load at rated voltage, as
``gentrans-cli --short-circuit-test``: the phase currents, their ac envelope and dc component, and
X'd, X''d, T'd, T''d, Ta fitted to them next to the exact values.

Parameters
----------
duration : float
    Seconds recorded after the short.

Returns
-------
dict
    ``test``, ``exact`` and ``units`` (by name), ``time`` (s from the short), ``ia``, ``ib``,
    ``ic`` (per unit of the rated peak current, out of the machine), ``ac`` and ``dc`` (the fitted
    envelope and dc component at those times), ``ac_residual`` and ``dc_residual`` (rms, p.u.).

Raises
------
CalculationError
    The machine has no no-load point or the envelopes cannot be fitted (the program's message).
)doc");

    // The names differ between the two sides: the Python argument `table` arrives here as
    // `parameters`, and the Python argument `parameters` arrives as `fitted`. Everything that
    // reads a Python object happens before `interruptible`, since the worker must hold none.
    auto fit = [](const ParameterTable& parameters, const py::object& reference, const py::list& fitted,
                  const std::vector<std::string>& events, const std::string& problem, double dt,
                  const std::string& method, const std::string& mode, bool dqSame, const std::string& start,
                  bool shortCircuitScenario, long long threads, long long lanes) {
        const RunSettings settings = settingsOf(problem, dt, method, mode, dqSame, events);
        // Checked ahead of the reference, so a bad thread or lane count raises ValueError without
        // a file being read.
        ManyRunsControl spread = SpreadOf(threads, lanes);
        std::vector<FittedParameter> list;
        // Names and numbers are resolved to columns of the starting table here, while the GIL is
        // held; the worker sees plain C++ values only.
        for (const py::handle& item : fitted) list.push_back(fittedOf(parameters, item));
        const Recording recording = recordingOf(parameters, reference, settings, start, shortCircuitScenario);
        const IdentificationResult r = interruptible([recording, list, spread](const std::atomic<bool>& cancelled) {
            // The captured `spread` is const inside the lambda, so a local copy takes the pointer
            // to the cancel flag, which exists only once the worker runs.
            ManyRunsControl own = spread;
            own.cancelled = &cancelled;
            return Identify(recording, list, own);
        });
        // The dicts are looked up by name, while `names` keeps the order of the fit's parameters,
        // which is needed to read the correlation matrix. Should a name occur twice, the dicts
        // would keep the last entry and `names` both.
        py::dict values, errors, halfWidths, starts;
        py::list names;
        for (const IdentifiedParameter& p : r.parameters) {
            names.append(p.name);
            values[py::str(p.name)] = p.value;
            errors[py::str(p.name)] = p.standardError;
            halfWidths[py::str(p.name)] = p.halfWidth;
            starts[py::str(p.name)] = p.start;
        }
        const auto n = static_cast<py::ssize_t>(r.parameters.size());
        // An n by n matrix whose rows and columns follow `names`: with names [a, b], entry (0, 1)
        // relates a to b. The source is indexed without a bounds check, so it must have n rows of
        // n values. With no parameters the array is 0 by 0.
        py::array_t<double> correlations({n, n});
        for (py::ssize_t i = 0; i < n; ++i)
            for (py::ssize_t j = 0; j < n; ++j)
                correlations.mutable_at(i, j) =
                    r.correlations[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        py::dict result;
        result["names"] = names;
        result["values"] = values;
        result["start"] = starts;
        result["standard_errors"] = errors;
        result["half_widths"] = halfWidths;
        result["correlations"] = correlations;
        result["rmse_before"] = r.rmseBefore;
        result["rmse_after"] = r.rmseAfter;
        result["iterations"] = r.iterations;
        result["runs"] = r.runs;
        result["warnings"] = r.warnings;
        return result;
    };
    // The defaults are those of `sensitivity` below, so the same recording can be ranked and then
    // fitted with the same keywords.
    module.def("fit", fit, py::arg("table"), py::arg("reference"), py::kw_only(), py::arg("parameters"),
               py::arg("events") = std::vector<std::string>{}, py::arg("problem") = "linear", py::arg("dt") = 1e-3,
               py::arg("method") = "rk6", py::arg("mode") = "grid", py::arg("dq_same") = true,
               py::arg("start") = "zero", py::arg("short_circuit_scenario") = false, py::arg("threads") = 0,
               py::arg("lanes") = 0, R"doc(
Fits a few table parameters to a recorded CSV by weighted least squares, as ``gentrans-cli --fit``
(Levenberg-Marquardt within bounds, derivatives by central differences on all cores; the same
input gives the same bits).

Parameters
----------
table : Parameters
    The table the fit starts from; not changed.
reference : str, os.PathLike or pandas.DataFrame
    A CSV with a ``time`` column (s from the run's start) and any of the result variables, or
    a DataFrame of such columns (the time a column or the index).
parameters : list
    Names or column numbers, or ``(name, lower, upper)`` for bounds (default start/10 .. 10 start).
events : list of str
    The events of the recording (``"T:WHAT"``, as ``--event``).
start : {"zero", "steady"}
    The run's start; ``short_circuit_scenario=True`` when the recording is the short-circuit test.
threads, lanes : int
    The derivatives' runs on ``threads`` cores (0: all), ``lanes`` side by side in each (1, 2 or
    4; 0: the widest); neither changes a bit of the result.

Returns
-------
dict
    ``names``, ``values``, ``start``, ``standard_errors``, ``half_widths`` (95 %) by name,
    ``correlations`` (numpy, in the order of ``names``), ``rmse_before``, ``rmse_after``,
    ``iterations``, ``runs``, ``warnings`` (correlations above 0.95, bounds reached).

Raises
------
ReferenceFileError
    The CSV cannot be read.
CalculationError
    No usable variable, a parameter without effect, bounds that exclude the start, a singular
    Jacobian, a run that fails (the program's message).
KeyboardInterrupt
    Ctrl+C ends the fit within a tenth of a second.
)doc");

    module.def(
        "sensitivity",
        [](const ParameterTable& parameters, const py::object& reference, const std::vector<std::string>& events,
           const std::string& problem, double dt, const std::string& method, const std::string& mode, bool dqSame,
           const std::string& start, bool shortCircuitScenario, long long threads, long long lanes) {
            // Prepared in the same order as in `fit`: settings, spread, then the reference, all
            // with the GIL held. There is no list of parameters to resolve, since the ranking
            // chooses its own.
            const RunSettings settings = settingsOf(problem, dt, method, mode, dqSame, events);
            ManyRunsControl spread = SpreadOf(threads, lanes);
            const Recording recording = recordingOf(parameters, reference, settings, start, shortCircuitScenario);
            const std::vector<ParameterSensitivity> ranking =
                interruptible([recording, spread](const std::atomic<bool>& cancelled) {
                    ManyRunsControl own = spread;
                    own.cancelled = &cancelled;
                    return SensitivityRanking(recording, own);
                });
            py::list rows;
            // Rows keep the order of the ranking.
            for (const ParameterSensitivity& p : ranking) {
                py::dict row;
                row["column"] = p.column;
                row["name"] = p.name;
                row["value"] = p.value;
                row["sensitivity"] = p.sensitivity;
                // An empty message becomes None, so callers can test `row["failure"] is None`.
                // Both branches are wrapped as py::object because the conditional operator needs a
                // common type.
                row["failure"] = p.failure.empty() ? py::object(py::none()) : py::object(py::str(p.failure));
                rows.append(row);
            }
            return rows;
        },
        py::arg("table"), py::arg("reference"), py::kw_only(), py::arg("events") = std::vector<std::string>{},
        py::arg("problem") = "linear", py::arg("dt") = 1e-3, py::arg("method") = "rk6", py::arg("mode") = "grid",
        py::arg("dq_same") = true, py::arg("start") = "zero", py::arg("short_circuit_scenario") = false,
        py::arg("threads") = 0, py::arg("lanes") = 0, R"doc(
How strongly each parameter shapes a recording, strongest first, as ``gentrans-cli --sensitivity``:
the rms change of the weighted residuals per relative change of the parameter (0.1 and more: well
identifiable; below 0.001: not at all). ``threads`` and ``lanes`` spread the runs as in ``fit``.

Returns
-------
list of dict
    ``column``, ``name``, ``value``, ``sensitivity``, ``failure`` (None, or the message of a run
    that failed).

Ctrl+C (KeyboardInterrupt) ends it within a tenth of a second.
)doc");

    module.def(
        "fit_ssfr",
        [](const ParameterTable& parameters, const py::object& file, const std::string& axis, int order) {
            // The path is taken from the Python object while the GIL is held; the reading itself
            // happens below without it. Axis and order are checked before the file is opened.
            const std::string path = PathOf(file);
            if (axis != "d" && axis != "q") throw py::value_error("axis must be 'd' or 'q', not '" + axis + "'");
            // Zero passes, as the request to take the order from the table; -1 and 4 raise
            // ValueError.
            if (order < 0 || order > 3)
                throw py::value_error("order must be 1, 2 or 3 rotor circuits (0: the model type), not " +
                                      std::to_string(order));
            // The fit is written into this copy, so the caller's table keeps its values whether
            // the fit succeeds or throws.
            ParameterTable fitted = parameters;
            // `released` runs on this thread and returns only when the work is done, which makes
            // the reference captures valid. Moving this to `interruptible` would need copies
            // instead, and a way to hand back the changed table. Python sees a Ctrl+C only after
            // the fit has ended.
            const FrequencyResponseFit r = released([&] {
                // The axis was checked above, so false here can only mean "q".
                const MeasuredFrequencyResponse data = ReadFrequencyResponseCsv(path, axis == "d");
                FrequencyResponseFit made = FitFrequencyResponse(fitted, data, order);
                // Must follow the fit, which reads its starting circuit from the same table that
                // this call overwrites.
                ApplyFrequencyResponseFit(fitted, made);
                return made;
            });
            py::dict values, errors, halfWidths, starts, standard;
            py::list names;
            for (const FittedCircuitParameter& p : r.parameters) {
                names.append(p.name);
                values[py::str(p.name)] = p.value;
                errors[py::str(p.name)] = p.standardError;
                halfWidths[py::str(p.name)] = p.halfWidth;
                starts[py::str(p.name)] = p.start;
            }
            const auto n = static_cast<py::ssize_t>(r.parameters.size());
            // Laid out as in `fit`: row and column i belong to names[i].
            py::array_t<double> correlations({n, n});
            for (py::ssize_t i = 0; i < n; ++i)
                for (py::ssize_t j = 0; j < n; ++j)
                    correlations.mutable_at(i, j) =
                        r.correlations[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            py::dict result;
            // pybind11 copies an lvalue into the new Python object, so the dict does not depend on
            // this local table.
            result["parameters"] = fitted;
            result["axis"] = axis;
            // Taken from the fit result, not from the argument, which may be the 0 that leaves the
            // choice to the table.
            result["order"] = r.order;
            result["names"] = names;
            result["values"] = values;
            result["start"] = starts;
            result["standard_errors"] = errors;
            result["half_widths"] = halfWidths;
            result["correlations"] = correlations;
            result["rms_before"] = r.rmsBefore;
            result["rms_after"] = r.rmsAfter;
            result["iterations"] = r.iterations;
            result["notes"] = r.notes;
            result["warnings"] = r.warnings;
            return result;
        },
        py::arg("parameters"), py::arg("path"), py::kw_only(), py::arg("axis") = "d", py::arg("order") = 0, R"doc(
Fits the circuit of one axis to a measured standstill frequency response, as
``gentrans-cli --fit-ssfr``: the inverse of ``ssfr``. Least squares on the relative complex error
of every frequency (Levenberg-Marquardt from the table's circuit; the same input gives the same
bits).

Parameters
----------
parameters : Parameters
    The table the fit starts from and takes Ls (and the mutual leakages) from; not changed.
path : str
    A CSV of frequency (Hz), magnitude and phase (degrees) of Ld (or Lq) and optionally of sG:
    the columns ``frequency``, ``Ld_magnitude``, ``Ld_phase`` (``Lq_…``), ``sG_magnitude``,
    ``sG_phase`` by name as ``gentrans-cli --ssfr --csv`` writes them, or in that order without
    a header.
axis : {"d", "q"}
order : int
    Rotor circuits, 1 to 3; 0 takes the table's model type.

Returns
-------
dict
    ``parameters`` (a copy of the table with the fitted circuit, and ``order`` as its model type),
    ``names``, ``values``, ``start``, ``standard_errors``, ``half_widths`` (95 %) by name,
    ``correlations`` (numpy, in the order of ``names``), ``rms_before``, ``rms_after``,
    ``iterations``, ``notes`` (what the fit took from the table), ``warnings``.

Raises
------
ReferenceFileError
    The CSV cannot be read, or a row is malformed (the message names the line).
CalculationError
    Too few frequencies, parameters the response cannot tell apart, a failed fit.
ValueError
    An axis other than "d" or "q", an order outside 0 to 3.
)doc");
}

}  // namespace gentrans::python
