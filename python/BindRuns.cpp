/*
 * Binds the calculations to Python: a single run, a sweep, one chunk of a study and the search for
 * a critical clearing time, with helpers that lay out a study's values. These four share one path:
 * arguments become C++ values on the calling thread, the work goes through interruptible to a
 * thread of its own, and Python results are built after it returns. That thread works without the
 * GIL, so run, sweep and study bring their failures back as plain data in a local Outcome and
 * raise them afterwards. A ClearingTime pickles through clearingTimeState and clearingTimeOf,
 * which must keep the same order of entries.
 */
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "analysis/AnalysisReport.h"
#include "analysis/SteadyStart.h"
#include "analysis/StepAdvice.h"
#include "core/Error.h"
#include "model/Calculate.h"
#include "model/CriticalClearingTime.h"
#include "model/ManyRuns.h"
#include "model/PoleSlip.h"
#include "model/RunVocabulary.h"
#include "model/StudyPlan.h"
#include "python/Bindings.h"
#include "python/Failure.h"

namespace gentrans::python {
namespace {

// Shared by the docstrings of run and sweep, where withOptions puts it between the text on the
// function's own arguments and the rest.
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
    The same nonlinearity for axes d and q (nonlinear generator only).
transformer : bool
    A transformer of reactance Xtraf_r (column 58) between the terminals and the power system;
    U is then the terminal voltage, which the regulator holds.)doc";

// Returns a temporary string. The callers take its c_str() inside the module.def call, where it
// lives until the call ends, and pybind11 copies the docstring while it registers the function.
std::string withOptions(const std::string& head, const std::string& tail) { return head + OptionsDoc + tail; }

// The words are matched exactly, case included, and an unknown one raises ValueError, so a
// misspelt kind cannot fall back to some default.
VaryKind kindOf(const std::string& kind) {
    if (kind == "values") return VaryKind::Values;
    if (kind == "grid") return VaryKind::Grid;
    if (kind == "uniform") return VaryKind::Uniform;
    if (kind == "normal") return VaryKind::Normal;
    throw py::value_error("unknown kind of variation '" + kind + "'");
}

// Lays a flat list of values out as a runs x width array, row by row: 12 values of width 3 become
// 4 runs. A width of 0 gives no runs instead of a division by zero. The length must be a multiple
// of width, because the copy writes every value into the array.
py::array_t<double> planArray(std::vector<double> values, std::size_t width) {
    const std::size_t runs = width ? values.size() / width : 0;
    py::array_t<double> array({runs, width});
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// Keeps the finished line next to the numbers, because its decimals follow the accuracy of the
// search, which the line is made from and which is not stored here. The text is therefore pickled
// too instead of being made anew.
struct ClearingTime {
    ClearingTimeResult result;
    std::string text;
};

// The order must match the values of ClearingTimeOutcome: outcomeWord indexes this array with the
// enumerator, and clearingTimeOf casts a word's position back to it. A new outcome needs its word
// at the same position.
constexpr const char* OutcomeWords[] = {"found", "below", "above"};

const char* outcomeWord(ClearingTimeOutcome outcome) { return OutcomeWords[static_cast<int>(outcome)]; }

// Writes the eleven entries that clearingTimeOf reads by position, so both must change together.
// The durations go out as stored, without the NaN that the properties show for a number the
// outcome does not define.
py::tuple clearingTimeState(const ClearingTime& c) {
    const ClearingTimeResult& r = c.result;
    const py::object again = r.stableAgainDuration ? py::object(py::float_(*r.stableAgainDuration)) : py::none();
    return py::make_tuple(outcomeWord(r.outcome), r.stableDuration, r.unstableDuration, r.unstableFailed, again,
                          r.runDuration, r.rounds, r.runs, r.failedRuns, r.failure, c.text);
}

// Rebuilds a clearing time from a pickled state. The kinds of the entries are checked before the
// casts, so that a wrong one raises an error that names the entry instead of a general cast error.
ClearingTime clearingTimeOf(const py::object& given) {
    constexpr const char* shape =
        "a clearing time state is (outcome, stable, unstable, unstable failed, stable again, run duration, rounds, "
        "runs, failed runs, failure, text)";
    if (!py::isinstance<py::tuple>(given)) throw py::type_error(shape);
    const auto state = py::reinterpret_borrow<py::tuple>(given);
    if (state.size() != 11) throw py::value_error(shape);
    ClearingTime c;
    const auto word = StateEntry<std::string>(state, 0, "the outcome of a clearing time state is a text");
    const auto found = std::find(std::begin(OutcomeWords), std::end(OutcomeWords), word);
    if (found == std::end(OutcomeWords))
        throw py::value_error("the outcome of a clearing time is 'found', 'below' or 'above', not '" + word + "'");
    // Whole numbers pass as durations too, so a state with 1 in place of 1.0 is still read.
    auto number = [](const py::handle& entry) { return py::isinstance<py::float_>(entry) || IsIndex(entry); };
    if (!number(state[1]) || !number(state[2]) || !number(state[5]) || !(state[4].is_none() || number(state[4])))
        throw py::type_error("the durations of a clearing time state are numbers");
    // Strictly a bool: a 0 or 1 in this place is refused, although the durations and counts take
    // whole numbers.
    if (!py::isinstance<py::bool_>(state[3])) throw py::type_error("a clearing time state's failed mark is a bool");
    for (std::size_t i : {6u, 7u, 8u})
        if (!IsIndex(state[i])) throw py::type_error("the counts of a clearing time state are whole numbers");
    // The position in OutcomeWords is the enumerator's value: "above" stands at position 2 and
    // gives the third outcome.
    c.result.outcome = static_cast<ClearingTimeOutcome>(found - std::begin(OutcomeWords));
    c.result.stableDuration = state[1].cast<double>();
    c.result.unstableDuration = state[2].cast<double>();
    c.result.unstableFailed = state[3].cast<bool>();
    if (!state[4].is_none()) c.result.stableAgainDuration = state[4].cast<double>();
    c.result.runDuration = state[5].cast<double>();
    c.result.rounds = StateEntry<int>(state, 6, "the rounds of a clearing time state are a whole number");
    c.result.runs = StateEntry<int>(state, 7, "the runs of a clearing time state are a whole number");
    c.result.failedRuns = StateEntry<int>(state, 8, "the failed runs of a clearing time state are a whole number");
    c.result.failure = StateEntry<std::string>(state, 9, "the failure of a clearing time state is a text");
    c.text = StateEntry<std::string>(state, 10, "the line of a clearing time state is a text");
    return c;
}

// A run's result, with its pole slip when it had events.
Result resultOf(ResultTable table, const EventList& events) {
    Result result{std::move(table), std::nullopt};
    // Recorded apart from the time, so that a run with events and no pole slip can be told from a
    // run without events.
    result.withEvents = !events.empty();
    // Reads result.table, since the argument was moved from above. The search starts from the
    // first event; when no slip is found the time stays unset and Python sees NaN.
    if (result.withEvents) result.poleSlipTime = FirstPoleSlip(result.table, FirstEventTime(events));
    return result;
}

constexpr const char* EventsDoc = R"doc(
events : sequence of str or (float, str), optional
    Timed events, in time order: ``["0.5:us=0", "0.62:us=1"]`` or ``[(0.5, "us=0"), (0.62, "us=1")]``
    (``us=X``, ``us=ramp:X:D``, ``us=file:PATH``, ``tmr=X``, ``uref=X``, ``field=hold``,
    ``field=X``, ``open``), as ``gentrans-cli --event``. Any event replaces the built-in collapse
    of the power system at 4 s. A bad event raises ValueError naming it.)doc";

}  // namespace

// Turns the Python events into the program's list by writing each one as a "T:WHAT" text and
// giving them all to ParseEvents, so pairs and texts obey the same rules. None gives an empty
// list, as does an empty sequence that the parser accepts as such. It handles Python objects, so
// the caller must hold the GIL.
EventList EventsOf(const py::handle& events) {
    if (events.is_none()) return {};
    // A text is itself a sequence, of its characters, so without this test "0.5:us=0" would be
    // read as eight events of one character each.
    if (py::isinstance<py::str>(events)) throw py::type_error("events must be a sequence of events, not one text");
    std::vector<std::string> texts;
    for (const py::handle item : events) {
        if (py::isinstance<py::str>(item)) {
            texts.push_back(item.cast<std::string>());
        } else if (py::isinstance<py::tuple>(item) && py::len(item) == 2) {
            const py::tuple pair = item.cast<py::tuple>();
            // The repr of a Python float is the shortest text that reads back as the same double,
            // so the time loses nothing on its way through text. The pair (0.5, "us=0") becomes
            // "0.5:us=0", and a whole number is made a float first, so (1, "open") becomes
            // "1.0:open".
            texts.push_back(py::repr(py::float_(pair[0])).cast<std::string>() + ":" + pair[1].cast<std::string>());
        } else {
            throw py::type_error("an event is a text 'T:WHAT' or a pair (T, 'WHAT'), not " +
                                 py::repr(item).cast<std::string>());
        }
    }
    // The parser's own error is turned into ValueError with its message, which is what the
    // docstrings promise for a bad event.
    try {
        return ParseEvents(texts);
    } catch (const Error& e) {
        throw py::value_error(e.message());
    }
}

void BindRuns(py::module_& module) {
    py::class_<VariedParameter> varied(module, "VariedParameter",
                                       "One parameter of a study and how it varies (internal).");
    ConstructOnNew<VariedParameter>(
        varied, +[] { return VariedParameter{}; });
    // Fills an object that already exists. A whole new value is assigned, so calling __init__ a
    // second time keeps none of the earlier fields, and an unknown kind raises before anything has
    // changed.
    DefAssigning(
        varied, "__init__", "init",
        [](VariedParameter& self, int column, const std::string& kind, std::vector<double> values, double first,
           double second, int count, bool percent) {
            self = VariedParameter{column, kindOf(kind), std::move(values), first, second, count, percent};
        },
        py::arg("column"), py::arg("kind"), py::arg("values") = std::vector<double>{}, py::arg("first") = 0.0,
        py::arg("second") = 0.0, py::arg("count") = 0, py::arg("percent") = false);

    // One run. The table arrives by value and is moved into the work, so the preparation changes
    // that copy and not the caller's Parameters. The plus sign turns the lambda, which captures
    // nothing, into a plain function pointer for WithRunKeywords.
    module.def("run",
               WithRunKeywords(+[](const RunSettings& keywords, ParameterTable parameters, const std::string& start) {
                   // The keywords come as a const reference and lack the start, which is an
                   // argument of its own here, so they are copied before it is added.
                   RunSettings settings = keywords;
                   settings.start = ParseStart(start, "start");
                   // What the work brings back. Warnings and the failure travel as plain C++
                   // values, because raising them needs the GIL, which the working thread does not
                   // hold.
                   struct Outcome {
                       Result result;
                       std::optional<RunFailure> failure;
                       std::optional<std::string> unstableStart, stepAdvice;
                   };
                   Outcome outcome =
                       interruptible([parameters = std::move(parameters), settings](const std::atomic<bool>&) mutable {
                           Outcome o;
                           try {
                               std::string unstable;
                               // Comes before the advice and the run, which both use the settings
                               // and parameters as this call leaves them. An unstable operating
                               // point is reported through the text and does not stop the run.
                               ResolveStart(settings, parameters, &unstable);
                               // Drops the first nine characters of the text. The text must have
                               // at least nine, since substr throws on a shorter one and the catch
                               // below would turn that into a failed run. The same holds for the
                               // step advice.
                               if (!unstable.empty()) o.unstableStart = unstable.substr(9);
                               const StepAdvice advice = AdviseStep(parameters, settings);
                               if (!advice.resolved) o.stepAdvice = StepWarningText(advice, "").substr(9);
                               o.result = resultOf(RunOnce(parameters, settings), settings.events);
                           } catch (const std::exception& e) {
                               // Warnings already stored in o are kept when a later step throws,
                               // so a run that fails still brings its advice along.
                               o.failure = FailureOf(e);
                           }
                           return o;
                       });
                   // The warnings go out before the failure is raised; in the other order the
                   // exception would leave the function and a failed run would lose them.
                   if (outcome.unstableStart) Warn(PyExc_RuntimeWarning, *outcome.unstableStart);
                   if (outcome.stepAdvice) Warn(Errors().stepWarning.ptr(), *outcome.stepAdvice);
                   if (outcome.failure) RaiseCalculation(std::move(*outcome.failure));
                   // The move must be written out: outcome.result is a member and not a local
                   // variable, so a plain return would copy the whole table.
                   return std::move(outcome.result);
               }),
               py::arg("parameters"), py::kw_only(), py::arg("start") = "zero", GENTRANS_RUN_KEYWORD_ARGS,
               withOptions(R"doc(
One run, as the Calculate command makes it, bit for bit what ``gentrans-cli`` computes.

Parameters
----------
parameters : Parameters
    Not changed: the run prepares a copy.)doc",
                           R"doc(
start : {"zero", "steady"}
    Start from zero currents (the default) or from the operating point, as
    ``gentrans-cli --start steady``: a steady run stays there until the power system fails.
    An unstable operating point (no stable one exists) is still the start, with a
    ``RuntimeWarning``.)doc" + std::string(EventsDoc) +
                               R"doc(

Returns
-------
Result

Raises
------
CalculationError
    Preparation or integration failed, or no operating point exists for ``start="steady"``;
    the message is the program's own.
)doc")
                   .c_str());

    // Several runs with one parameter changed. It follows the same path as run, but has no start
    // argument and gives no warnings.
    module.def("sweep",
               WithRunKeywords(+[](const RunSettings& settings, ParameterTable parameters, const py::handle& parameter,
                                   double band) {
                   // The parameter and the band are settled before the work begins, while the
                   // Python key can still be read and an error can be raised directly. After this
                   // the work needs just the column number.
                   const int column = ColumnOf(parameters, parameter);
                   CheckedBand(band, "band");
                   struct Outcome {
                       std::vector<SweepRun> runs;
                       std::optional<RunFailure> failure;
                   };
                   Outcome outcome = interruptible(
                       [parameters = std::move(parameters), settings, column, band](const std::atomic<bool>&) mutable {
                           Outcome o;
                           try {
                               o.runs = Sweep(parameters, settings, column, band);
                           } catch (const std::exception& e) {
                               // A single failure stands for the whole sweep: when one is stored,
                               // the error is raised below and no list of results is returned.
                               o.failure = FailureOf(e);
                           }
                           return o;
                       });
                   if (outcome.failure) RaiseCalculation(std::move(*outcome.failure));
                   std::vector<SweepRun>& runs = outcome.runs;
                   py::list results;
                   for (SweepRun& run : runs) {
                       // Moves the table out of the run, so run.results must not be read
                       // afterwards; changePercent is a separate field and is still good on the
                       // next line.
                       Result result = resultOf(std::move(run.results), settings.events);
                       result.changePercent = run.changePercent;
                       results.append(std::move(result));
                   }
                   return results;
               }),
               py::arg("parameters"), py::arg("parameter"), py::arg("band") = 0.25, py::kw_only(),
               GENTRANS_RUN_KEYWORD_ARGS,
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
    The relative half-width, 0 to 1 (the window's track bar gives 0 to 0.5).)doc",
                           std::string(EventsDoc) + R"doc(

Returns
-------
list of Result
    Three runs (one for a band of 0), each with its ``change`` in percent.

Raises
------
CalculationError
)doc")
                   .c_str());

    // Runs a chunk of a study and returns its rows as arrays. Two kinds of trouble are kept apart:
    // a chunk that is refused as a whole raises ValueError, while a run that fails keeps its row,
    // with its mark, message and time, and the others go on to be reported.
    module.def(
        "_run_study",
        WithRunKeywords(+[](const RunSettings& keywords, const ParameterTable& parameters,
                            const std::vector<int>& columns,
                            const py::array_t<double, py::array::c_style | py::array::forcecast>& values, bool keep,
                            long long threads, long long lanes, const py::object& progress, const std::string& start,
                            const std::vector<std::string>& eventNames) {
            RunSettings settings = keywords;
            settings.start = ParseStart(start, "start");
            std::vector<EventQuantity> eventQuantities;
            // The names are looked up among the events of these settings, so the same name can be
            // valid in one study and not in another. Both an Error from the lookup and an empty
            // answer end as ValueError.
            for (const std::string& name : eventNames) {
                std::optional<EventQuantity> quantity;
                try {
                    quantity = FindEventQuantity(name, settings.events);
                } catch (const Error& e) {
                    throw py::value_error(e.what());
                }
                if (!quantity) throw py::value_error("'" + name + "' is no event quantity of these events");
                eventQuantities.push_back(*quantity);
            }
            // The width must cover the varied columns and the event quantities together: two
            // columns and one event quantity need values of shape (runs, 3). Both dimensions are
            // tested in this order because shape(1) is meaningful just for an array that has a
            // second one.
            if (values.ndim() != 2 || static_cast<std::size_t>(values.shape(1)) != columns.size() + eventNames.size())
                throw py::value_error("values has one row per run and one column per varied quantity");
            // The argument type asks for C order and doubles, converting if need be, so the memory
            // is one block, row by row, and can be copied flat. The copy also frees the work from
            // the numpy array, which Python code could change or release meanwhile.
            const std::vector<double> plan(values.data(), values.data() + values.size());
            const ManyRunsControl spread = SpreadOf(threads, lanes);
            StudyControl control;
            control.keepResults = keep;
            control.threads = spread.threads;
            control.lanes = spread.lanes;
            // Every run from its own operating point: a run without one is a failed row.
            if (settings.start == StartKind::Steady)
                control.startOf = [](const ParameterTable& own, const RunSettings& run) {
                    // Gets the run's own parameter table, after its values were put in, so the
                    // start fits that run and not the base table.
                    return SteadyStart(own, run);
                };
            // The runs go on a thread of their own (interruptible); the progress callback is
            // asked from there, and not once the call was cancelled: it may be gone by then.
            const std::shared_ptr<PyObject> callback(progress.inc_ref().ptr(), [](PyObject* object) {
                // The last copy of the pointer may be dropped on the working thread, which does
                // not hold the GIL, and a Python reference may not be given up without it. Copies
                // of the shared_ptr do not touch Python's count and so need no GIL.
                py::gil_scoped_acquire gil;
                Py_DECREF(object);
            });
            // The refusal is kept as text so that ValueError is raised on the calling thread; an
            // empty text means that the chunk was accepted.
            struct Outcome {
                std::vector<StudyRun> runs;
                std::string refusal;
            };
            // Everything is captured by value, because after a cancellation the work may still be
            // going on when this call has ended. A reference to a local of this function would
            // then point at nothing.
            Outcome outcome = interruptible([parameters, settings, columns, plan, control, eventQuantities,
                                             callback](const std::atomic<bool>& cancelled) mutable {
                // Set inside the work because it refers to the cancel flag, which is handed over
                // here, and to this closure's own callback. Both outlast RunStudy, the call that
                // uses the poll.
                control.poll = [&cancelled, &callback](std::size_t finished) {
                    // Returning false tells RunStudy to stop. This first look needs no GIL, so a
                    // cancelled study does not wait for the interpreter.
                    if (cancelled.load()) return false;
                    py::gil_scoped_acquire gil;
                    // The flag is read again, since the call may have been cancelled while this
                    // thread waited for the GIL. None as the callback means that no progress is
                    // wanted.
                    if (!cancelled.load() && callback.get() != Py_None)
                        py::reinterpret_borrow<py::object>(callback.get())(finished);
                    return true;
                };
                Outcome o;
                try {
                    o.runs = RunStudy(parameters, settings, columns, plan, control, eventQuantities);
                } catch (const StudyCancelled&) {
                    // Passed on as it is, ahead of the handler for Error, so that a cancellation
                    // does not come out as a refusal with a message.
                    throw;
                } catch (const Error& e) {
                    o.refusal = e.what();
                }
                return o;
            });
            std::vector<StudyRun>& runs = outcome.runs;
            const std::string& refusal = outcome.refusal;
            if (!refusal.empty()) throw py::value_error(refusal);

            const std::size_t count = runs.size();
            // One row per run in the order of the runs, so index i means the same run in all the
            // arrays and lists built here.
            py::array_t<double> metrics({count, StudyMetricCount});
            py::array_t<bool> failed(count);
            py::array_t<double> failedAt(count);
            py::array_t<std::int64_t> lastRow(count);
            py::list messages, tables;
            for (std::size_t i = 0; i < count; ++i) {
                // mutable_data(i, 0) is the start of row i, and the metrics of a run fill exactly
                // that row, so their number must equal StudyMetricCount.
                std::copy(runs[i].metrics.begin(), runs[i].metrics.end(), metrics.mutable_data(i, 0));
                failed.mutable_data()[i] = runs[i].failed;
                failedAt.mutable_data()[i] = runs[i].failureTime;
                // The count becomes the number of the last row. It is cast to a signed type before
                // the subtraction, so a run with no finished row gives -1 instead of a huge
                // unsigned number; 4001 finished rows give 4000.
                lastRow.mutable_data()[i] = static_cast<std::int64_t>(runs[i].finishedRows) - 1;
                messages.append(runs[i].failed ? py::object(py::str(runs[i].message)) : py::object(py::none()));
                // A failed run leaves None in the list instead of being left out, which keeps the
                // tables in step with the rows of metrics. Without keep the list stays empty and
                // None is returned in its place.
                if (keep)
                    tables.append(runs[i].failed ? py::object(py::none())
                                                 : py::cast(resultOf(std::move(runs[i].results), settings.events)));
            }
            return py::make_tuple(metrics, failed, messages, keep ? py::object(tables) : py::object(py::none()),
                                  failedAt, lastRow);
        }),
        py::arg("parameters"), py::arg("columns"), py::arg("values"), py::arg("keep") = false, py::arg("threads") = 0,
        py::arg("lanes") = 0, py::arg("progress") = py::none(), py::arg("start") = "zero",
        py::arg("event_quantities") = std::vector<std::string>{}, py::kw_only(), GENTRANS_RUN_KEYWORD_ARGS,
        "Runs one chunk of a study on all cores (internal; use study()): returns (metrics, failed, messages, "
        "results or None, failure times, last finished rows).");

    // Answers False for a name that is no event quantity, so the caller can go on to treat it as
    // something else. An Error from the lookup becomes ValueError.
    module.def(
        "_is_event_quantity",
        [](const std::string& name, const py::handle& events) {
            try {
                // EventsOf raises its own Python errors for bad events, and the handler below is
                // there for the Error of the lookup.
                return FindEventQuantity(name, EventsOf(events)).has_value();
            } catch (const Error& e) {
                throw py::value_error(e.what());
            }
        },
        py::arg("name"), py::arg("events"),
        "Whether a study's name is a number of the events (\"event2.time\", \"fault.duration\") (internal).");
    // The base table comes along because the values of a variation can depend on it. The flat list
    // that comes back is cut into rows as wide as the number of varied parameters.
    module.def(
        "_grid_values",
        [](const ParameterTable& base, const std::vector<VariedParameter>& parameters) {
            try {
                return planArray(GridValues(parameters, base), parameters.size());
            } catch (const Error& e) {
                throw py::value_error(e.what());
            }
        },
        py::arg("base"), py::arg("parameters"), "The full grid's values, runs x parameters (internal).");
    // Like the grid, but the number of runs is given by samples and the draws by the seed; the
    // layout is again one row per run and one column per parameter.
    module.def(
        "_random_values",
        [](const ParameterTable& base, const std::vector<VariedParameter>& parameters, std::size_t samples,
           std::uint64_t seed) {
            try {
                return planArray(RandomValues(parameters, base, samples, seed), parameters.size());
            } catch (const Error& e) {
                throw py::value_error(e.what());
            }
        },
        py::arg("base"), py::arg("parameters"), py::arg("samples"), py::arg("seed"),
        "Seeded random draws, runs x parameters (internal).");
    module.def("_rows_per_run", WithRunKeywords(+[](const RunSettings& settings, const std::string& start) {
                   // Parsed for its error alone: a bad word is refused here as it is by the run,
                   // but the number of rows comes from the settings and does not depend on the
                   // start.
                   ParseStart(start, "start");
                   return StoredRowCount(settings);
               }),
               py::arg("start") = "zero", py::kw_only(), GENTRANS_RUN_KEYWORD_ARGS,
               "Rows of one run's table (internal).");
    py::class_<ClearingTime> clearingTime(module, "ClearingTime", R"doc(
The outcome of :func:`critical_clearing_time`. ``outcome`` is "found" (``value`` = ``stable``, the
trial below the shortest found out of step, and ``unstable`` that one, at most the accuracy above
it), "below" (the shortest duration of the range is out of step already: ``unstable``) or "above"
(no trial is out of step: ``stable`` is the longest); the other numbers are NaN. The numbers are
the trials' durations in full; ``str()`` gives the batch runner's line, to the accuracy's
decimals. ``stable_again`` is the shortest trial above ``unstable`` that kept in step (None if
none did); ``failed_runs`` counts the trials whose run failed (diverged), counted as out of step,
and ``failure`` gives the message of the shortest of them. It pickles (and so travels to a Dask
worker and back).
)doc");
    ConstructOnNew<ClearingTime>(
        clearingTime, +[] { return ClearingTime{}; });
    // The new value is complete before it is assigned, so a state that is refused leaves the
    // object unchanged. Replacing it needs no test for views, as in Result, because the properties
    // hand out values and not pointers into the object.
    DefAssigning(
        clearingTime, "__setstate__", "setstate",
        [](ClearingTime& c, const py::object& state) { c = clearingTimeOf(state); }, py::arg("state"));
    clearingTime.def_property_readonly("outcome", [](const ClearingTime& c) { return outcomeWord(c.result.outcome); })
        .def_property_readonly("value",
                               [](const ClearingTime& c) {
                                   const ClearingTimeResult& r = c.result;
                                   // The properties hide a stored number that the outcome does not
                                   // define. With "below" both value and stable are NaN and
                                   // unstable holds its number; with "above" value and unstable
                                   // are NaN and stable holds its number; with "found" all three
                                   // are set.
                                   return r.outcome == ClearingTimeOutcome::Found
                                              ? r.stableDuration
                                              : std::numeric_limits<double>::quiet_NaN();
                               })
        .def_property_readonly("stable",
                               [](const ClearingTime& c) {
                                   const ClearingTimeResult& r = c.result;
                                   return r.outcome != ClearingTimeOutcome::BelowRange
                                              ? r.stableDuration
                                              : std::numeric_limits<double>::quiet_NaN();
                               })
        .def_property_readonly("unstable",
                               [](const ClearingTime& c) {
                                   const ClearingTimeResult& r = c.result;
                                   return r.outcome != ClearingTimeOutcome::AboveRange
                                              ? r.unstableDuration
                                              : std::numeric_limits<double>::quiet_NaN();
                               })
        .def_property_readonly(
            "stable_again", [](const ClearingTime& c) -> std::optional<double> { return c.result.stableAgainDuration; })
        .def_property_readonly("failed_runs", [](const ClearingTime& c) { return c.result.failedRuns; })
        .def_property_readonly("failure", [](const ClearingTime& c) { return c.result.failure; })
        .def_property_readonly(
            "run_duration", [](const ClearingTime& c) { return c.result.runDuration; }, "Seconds of every trial run.")
        .def_property_readonly("runs", [](const ClearingTime& c) { return c.result.runs; })
        .def_property_readonly("rounds", [](const ClearingTime& c) { return c.result.rounds; })
        .def("__getstate__", &clearingTimeState)
        .def("__str__", [](const ClearingTime& c) { return c.text; })
        .def("__repr__", [](const ClearingTime& c) { return "<gentrans.ClearingTime " + c.text + ">"; });

    // Searches on a working thread that looks at the cancel flag. Unlike run and sweep it has no
    // Outcome: an exception in the work leaves the lambda, and interruptible has to bring it to
    // the caller.
    module.def(
        "critical_clearing_time",
        [](const ParameterTable& parameters, double faultStart, double residual, double shortest, double longest,
           double accuracy, double horizon, long long threads, long long lanes, const std::string& problem, double dt,
           const std::string& method, bool dqSame, const std::string& runStart) {
            // Comes first, so a bad count of threads or lanes is refused before any other work is
            // done.
            const ManyRunsControl spread = SpreadOf(threads, lanes);
            // The 1.0 fills the place of the duration, which this function does not take as an
            // argument; the length of the trials depends on the search and is reported as
            // run_duration. The mode is fixed to "grid", since the fault is one of the power
            // system's voltage.
            RunSettings settings = SettingsOf(problem, 1.0, dt, method, "grid", dqSame);
            settings.start = ParseStart(runStart, "run_start");
            ClearingTimeSearch search;
            search.faultStart = faultStart;
            search.residual = residual;
            search.shortest = shortest;
            search.longest = longest;
            search.accuracy = accuracy;
            search.horizon = horizon;
            search.threads = spread.threads;
            search.lanes = spread.lanes;
            const ClearingTimeResult result =
                interruptible([parameters, settings, search](const std::atomic<bool>& cancelled) mutable {
                    // Done once, before the search, so all trials share the same prepared start.
                    // No text is asked for here, so an unstable operating point gives no warning
                    // as it does in run.
                    ResolveStart(settings, parameters);
                    // The flag belongs to the work, so its address is put into a copy made here.
                    // The outer search keeps no pointer that could outlive the flag, and it is
                    // still needed below for the text.
                    ClearingTimeSearch own = search;
                    own.cancelled = &cancelled;
                    return CriticalClearingTime(parameters, settings, own);
                });
            // The line is written now, while the search with its accuracy is still at hand; str()
            // and repr() later show this stored text.
            return ClearingTime{result, ClearingTimeText(result, search)};
        },
        py::arg("parameters"), py::kw_only(), py::arg("start"), py::arg("residual") = 0.0, py::arg("shortest") = 0.0,
        py::arg("longest") = 1.0, py::arg("accuracy") = 1e-3, py::arg("horizon") = 5.0, py::arg("threads") = 0,
        py::arg("lanes") = 0, py::arg("problem") = "linear", py::arg("dt") = 1e-3, py::arg("method") = "rk6",
        py::arg("dq_same") = true, py::arg("run_start") = "zero", R"doc(
The critical clearing time of a fault, as ``gentrans-cli --cct``: the longest fault duration
after which the machine keeps in step (no pole slip) for ``horizon`` seconds: the two ends of the
range, a scan of it by 16 trials, then rounds of 16 trials between the last stable trial and the
first one out of step. The trials of a round are spread over ``threads`` cores (0: all; more than
the cores are capped to them), ``lanes`` side by side in each core's vector registers (1, 2 or 4;
0: the widest the processor has); threads and lanes change only the speed, never the result.

Parameters
----------
parameters : Parameters
start : float
    The fault's start T (s): the power-system voltage becomes ``residual`` times Us once t > T,
    and Us again once t > T + duration.
residual : float
    The residual voltage X during the fault (0: a bolted three-phase fault).
shortest, longest : float
    The range of durations searched (s).
accuracy : float
    The width of the final bracket (s), less than ``longest - shortest``.
horizon : float
    Seconds after the longest clearing that every trial run lasts.
problem, dt, method, dq_same : as for :func:`run`
run_start : {"zero", "steady"}
    The trial runs' start, as ``start`` of :func:`run`.

Returns
-------
ClearingTime

Raises
------
CalculationError
    A bad range or accuracy, the RLC circuit, or a table that cannot be prepared.
ValueError
    A bad count of threads or lanes.
KeyboardInterrupt
    Ctrl+C ends the search within a tenth of a second.
)doc");

    // The begin and end iterators come from two calls, so StudyMetricNames() must give the same
    // lasting container each time. The names are copied into strings, and a tuple keeps Python
    // code from changing their order.
    module.attr("METRIC_NAMES") =
        py::tuple(py::cast(std::vector<std::string>(StudyMetricNames().begin(), StudyMetricNames().end())));
    // Built from the same names as Result.columns, so the two lists agree; this one can be read
    // without having a result.
    module.attr("RESULT_COLUMNS") =
        py::tuple(py::cast(std::vector<std::string>(ResultColumnNames.begin(), ResultColumnNames.end())));
}

}  // namespace gentrans::python
