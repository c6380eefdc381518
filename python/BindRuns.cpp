#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "core/Error.h"
#include "model/Calculate.h"
#include "model/StudyPlan.h"
#include "analysis/AnalysisReport.h"
#include "analysis/StepAdvice.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

RunOptions optionsOf(const std::string& problem, double duration, double dt, const std::string& method,
                     const std::string& mode, bool dqSame) {
    return RunOptions{problem, duration, dt, method, mode, dqSame};
}


// The keyword options every run takes, with the batch runner's defaults.
#define GENTRANS_RUN_OPTION_ARGS                                                                         \
    py::kw_only(), py::arg("problem") = "linear", py::arg("duration") = 5.0, py::arg("dt") = 1e-3,     \
        py::arg("method") = "rk6", py::arg("mode") = "grid", py::arg("dq_same") = true

constexpr const char* OptionsDoc = R"doc(
problem : {"linear", "nonlinear", "rlc"}
    The linear or saturated generator, or the RLC circuit.
duration : float
    Simulated seconds (0 to 1000).
dt : {1e-3, 0.5e-3, 0.2e-3}
    The fixed step in seconds.
method : {"rk6", "rk4"}
    The six-stage fifth-order or the classical four-stage Runge-Kutta scheme.
mode : {"grid", "separate"}
    Work in the power system (which fails after 4 s) or separate work.
dq_same : bool
    The same nonlinearity for axes d and q (nonlinear generator only).)doc";

std::string withOptions(const std::string& head, const std::string& tail) {
    return head + OptionsDoc + tail;
}

// Unchanged bits by default: only "steady" gives the run a start of its own.
bool steadyStartOf(const std::string& start) {
    if (start == "zero") return false;
    if (start == "steady") return true;
    throw py::value_error("start must be 'zero' or 'steady', not '" + start + "'");
}

VaryKind kindOf(const std::string& kind) {
    if (kind == "values") return VaryKind::Values;
    if (kind == "grid") return VaryKind::Grid;
    if (kind == "uniform") return VaryKind::Uniform;
    if (kind == "normal") return VaryKind::Normal;
    throw py::value_error("unknown kind of variation '" + kind + "'");
}

py::array_t<double> planArray(std::vector<double> values, std::size_t width) {
    const std::size_t runs = width ? values.size() / width : 0;
    py::array_t<double> array({runs, width});
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

}  // namespace

StudySettings SettingsOf(const RunOptions& options) {
    try {
        return MakeSettings(options);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
}

void BindRuns(py::module_& module) {
    py::class_<VariedParameter>(module, "VariedParameter", "One parameter of a study and how it varies (internal).")
        .def(py::init([](int column, const std::string& kind, std::vector<double> values, double first, double second,
                         int count, bool percent) {
                 return VariedParameter{column, kindOf(kind), std::move(values), first, second, count, percent};
             }),
             py::arg("column"), py::arg("kind"), py::arg("values") = std::vector<double>{}, py::arg("first") = 0.0,
             py::arg("second") = 0.0, py::arg("count") = 0, py::arg("percent") = false);

    module.def("run", [](ParameterTable parameters, const std::string& problem, double duration, double dt,
                         const std::string& method, const std::string& mode, bool dqSame, const std::string& start) {
        StudySettings settings = SettingsOf(optionsOf(problem, duration, dt, method, mode, dqSame));
        const bool steady = steadyStartOf(start);
        Result result;
        std::string failure;
        std::vector<std::pair<PyObject*, std::string>> warnings;
        {
            py::gil_scoped_release release;
            try {
                if (steady) {
                    const OperatingPoint point = FindSteadyState(parameters, settings).point;
                    if (!point.stable) warnings.emplace_back(PyExc_RuntimeWarning, UnstableStartWarning(point).substr(9));
                    settings.run.initialState = point.runStart;
                }
                const StepAdvice advice = AdviseStep(parameters, settings.run);
                if (!advice.resolved) warnings.emplace_back(Errors().stepWarning.ptr(), StepWarningText(advice, "").substr(9));
                result.table = RunOnce(parameters, settings);
            } catch (const std::exception& e) {
                failure = FailureText(e);
            }
        }
        for (const auto& [category, text] : warnings)
            if (PyErr_WarnEx(category, text.c_str(), 1) != 0) throw py::error_already_set();
        if (!failure.empty()) Raise(Errors().calculation, failure);
        return result;
    }, py::arg("parameters"), GENTRANS_RUN_OPTION_ARGS, py::arg("start") = "zero",
       withOptions(R"doc(
One run, as the Calculate command makes it, bit for bit what ``gentrans-cli`` computes.

Parameters
----------
parameters : Parameters
    Not changed: the run prepares a copy.)doc", R"doc(
start : {"zero", "steady"}
    Start from zero currents (the default) or from the operating point, as
    ``gentrans-cli --start steady``: a steady run stays there until the power system fails.
    An unstable operating point (no stable one exists) is still the start, with a
    ``RuntimeWarning``.

Returns
-------
Result

Raises
------
CalculationError
    Preparation or integration failed, or no operating point exists for ``start="steady"``;
    the message is the program's own.
)doc").c_str());

    module.def("sweep", [](ParameterTable parameters, const py::handle& parameter, double band,
                           const std::string& problem, double duration, double dt, const std::string& method,
                           const std::string& mode, bool dqSame) {
        const StudySettings settings = SettingsOf(optionsOf(problem, duration, dt, method, mode, dqSame));
        const int column = ColumnOf(parameters, parameter);
        if (!(band >= 0 && band <= 1)) throw py::value_error("band must lie between 0 and 1");
        std::vector<SweepRun> runs;
        std::string failure;
        {
            py::gil_scoped_release release;
            try {
                runs = Sweep(parameters, settings, column, band);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        if (!failure.empty()) Raise(Errors().calculation, failure);
        py::list results;
        for (SweepRun& run : runs) results.append(Result{std::move(run.results), run.changePercent});
        return results;
    }, py::arg("parameters"), py::arg("parameter"), py::arg("band") = 0.25, GENTRANS_RUN_OPTION_ARGS,
       withOptions(R"doc(
The window's sensitivity sweep: three runs with one parameter at (1 - band), 1 and (1 + band)
times its value, as ``gentrans-cli --sweep`` makes them.

Parameters
----------
parameters : Parameters
    Not changed: the sweep rewrites the cell of a copy.
parameter : str or int
    The swept parameter, by name or column number.
band : float
    The relative half-width, 0 to 1 (the window's track bar gives 0 to 0.5).)doc", R"doc(

Returns
-------
list of Result
    Three runs (one for a band of 0), each with its ``change`` in percent.

Raises
------
CalculationError
)doc").c_str());

    module.def("_run_study", [](const ParameterTable& parameters, const std::vector<int>& columns,
                                const py::array_t<double, py::array::c_style | py::array::forcecast>& values,
                                bool keep, unsigned threads, const py::object& progress, const std::string& problem,
                                double duration, double dt, const std::string& method, const std::string& mode,
                                bool dqSame, const std::string& start) {
        StudySettings settings = SettingsOf(optionsOf(problem, duration, dt, method, mode, dqSame));
        if (steadyStartOf(start))
            settings.startOf = [](const ParameterTable& table, const RunSettings& run) {
                return SteadyStart(table, StudySettings{run, {}});
            };
        const std::vector<double> plan(values.data(), values.data() + values.size());
        StudyControl control;
        control.keepResults = keep;
        control.threads = threads;
        control.poll = [&progress](std::size_t finished) {
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (!progress.is_none()) progress(finished);
            return true;
        };
        std::vector<StudyRun> runs;
        std::string refusal;
        {
            py::gil_scoped_release release;
            try {
                runs = RunStudy(parameters, settings, columns, plan, control);
            } catch (const Error& e) {
                refusal = e.what();
            }
        }
        if (!refusal.empty()) throw py::value_error(refusal);

        const std::size_t count = runs.size();
        py::array_t<double> metrics({count, StudyMetricCount});
        py::array_t<bool> failed(count);
        py::list messages, tables;
        for (std::size_t i = 0; i < count; ++i) {
            std::copy(runs[i].metrics.begin(), runs[i].metrics.end(), metrics.mutable_data(i, 0));
            failed.mutable_data()[i] = runs[i].failed;
            messages.append(runs[i].failed ? py::object(py::str(runs[i].message)) : py::object(py::none()));
            if (keep) tables.append(runs[i].failed ? py::object(py::none()) : py::cast(Result{std::move(runs[i].results), {}}));
        }
        return py::make_tuple(metrics, failed, messages, keep ? py::object(tables) : py::object(py::none()));
    }, py::arg("parameters"), py::arg("columns"), py::arg("values"), py::arg("keep") = false, py::arg("threads") = 0,
       py::arg("progress") = py::none(), GENTRANS_RUN_OPTION_ARGS, py::arg("start") = "zero",
       "Runs one chunk of a study on all cores (internal; use study()): returns (metrics, failed, messages, "
       "results or None).");

    module.def("_grid_values", [](const ParameterTable& base, const std::vector<VariedParameter>& parameters) {
        try {
            return planArray(GridValues(parameters, base), parameters.size());
        } catch (const Error& e) {
            throw py::value_error(e.what());
        }
    }, py::arg("base"), py::arg("parameters"), "The full grid's values, runs x parameters (internal).");
    module.def("_random_values", [](const ParameterTable& base, const std::vector<VariedParameter>& parameters,
                                    std::size_t samples, std::uint64_t seed) {
        try {
            return planArray(RandomValues(parameters, base, samples, seed), parameters.size());
        } catch (const Error& e) {
            throw py::value_error(e.what());
        }
    }, py::arg("base"), py::arg("parameters"), py::arg("samples"), py::arg("seed"),
       "Seeded random draws, runs x parameters (internal).");
    module.def("_rows_per_run", [](const std::string& problem, double duration, double dt, const std::string& method,
                                   const std::string& mode, bool dqSame, const std::string& start) {
        steadyStartOf(start);
        return RowsPerRun(SettingsOf(optionsOf(problem, duration, dt, method, mode, dqSame)));
    }, GENTRANS_RUN_OPTION_ARGS, py::arg("start") = "zero", "Rows of one run's table (internal).");
    module.attr("METRIC_NAMES") = py::tuple(py::cast(std::vector<std::string>(StudyMetricNames().begin(),
                                                                                StudyMetricNames().end())));
    module.attr("RESULT_COLUMNS") = py::tuple(py::cast(std::vector<std::string>(ResultColumnNames.begin(),
                                                                                  ResultColumnNames.end())));
}

}  // namespace gentrans::python
