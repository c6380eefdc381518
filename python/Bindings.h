#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/Error.h"
#include "core/ResultTable.h"
#include "model/ManyRuns.h"
#include "model/Scenario.h"
#include "python/ModelAdapter.h"

namespace gentrans::python {

namespace py = pybind11;

// The module's exception classes: Error, and CalculationError and ParameterFileError beneath it.
struct ErrorTypes {
    py::object error;
    py::object calculation;
    py::object parameterFile;
    py::object referenceFile;
    py::object stepWarning;  // a UserWarning: the run's step is too coarse for the model
};
ErrorTypes& Errors();

// Raises the Python exception `type` with `message`, exactly as given (bytes that are not UTF-8
// replaced by U+FFFD).
[[noreturn]] void Raise(const py::object& type, const std::string& message);

// The bytes of a file name given as str, bytes or os.PathLike; TypeError for anything else.
std::string PathOf(const py::handle& path);

// Whether `key` is a whole number as an index (int, numpy integers), not a bool.
bool IsIndex(const py::handle& key);

// The column of a parameter named by header (str) or number (int, numpy integers) under
// FindParameter's rule; KeyError, IndexError, TypeError.
int ColumnOf(const ParameterTable& table, const py::handle& key);

// Raises what a computation run without the GIL threw: a bad reference file a
// ReferenceFileError, anything else a CalculationError, with the program's message.
[[noreturn]] void RaiseFailure(const std::exception_ptr& failure);

// Runs `compute` without the GIL; a failure becomes a CalculationError (a bad reference file a
// ReferenceFileError) with the program's message, every byte of it.
template <class Compute>
auto released(Compute compute) -> decltype(compute()) {
    std::optional<decltype(compute())> value;
    std::exception_ptr failure;
    {
        py::gil_scoped_release release;
        try {
            value.emplace(compute());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) RaiseFailure(failure);
    return std::move(*value);
}

// As `released`, for a long search that honours a cancel flag: compute(cancelled) runs on a
// thread of its own while this one asks Python for signals every 100 ms, so that Ctrl+C
// (KeyboardInterrupt, or whatever a signal handler raises) sets the flag, waits for the search
// to end and is raised, instead of its result or failure.
template <class Compute>
auto interruptible(Compute compute) -> decltype(compute(std::declval<const std::atomic<bool>&>())) {
    std::atomic<bool> cancelled{false};
    std::optional<decltype(compute(cancelled))> value;
    std::exception_ptr failure;
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        std::mutex mutex;
        std::condition_variable doneSignal;
        bool done = false;
        std::thread worker([&] {
            try {
                value.emplace(compute(cancelled));
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            done = true;
            doneSignal.notify_all();
        });
        std::unique_lock lock(mutex);
        while (!done) {
            doneSignal.wait_for(lock, std::chrono::milliseconds(100));
            if (done || interrupted) continue;
            lock.unlock();
            {
                py::gil_scoped_acquire gil;
                // The raised exception stays set in this thread's state until it is thrown below.
                interrupted = PyErr_CheckSignals() != 0;
            }
            if (interrupted) cancelled.store(true);
            lock.lock();
        }
        lock.unlock();
        worker.join();
    }
    if (interrupted) throw py::error_already_set();
    if (failure) RaiseFailure(failure);
    return std::move(*value);
}

// The keywords every run takes, with the batch runner's defaults, written out once: the names for
// pybind11 here, their types in WithRunKeywords. A bad value raises ValueError (SettingError).
#define GENTRANS_RUN_KEYWORD_ARGS                                                                              \
    py::arg("problem") = "linear", py::arg("duration") = 5.0, py::arg("dt") = 1e-3, py::arg("method") = "rk6", \
    py::arg("mode") = "grid", py::arg("dq_same") = true, py::arg("events") = py::none(),                       \
    py::arg("transformer") = false

// The timed events of a run from texts 'T:WHAT' or pairs (T, 'WHAT'); None: the built-in collapse.
// TypeError for another shape, ValueError naming the event that cannot be read.
EventList EventsOf(const py::handle& events);

// f(settings, args...) as the function of (args..., the run keywords) that the module binds.
template <class R, class... Args>
auto WithRunKeywords(R (*f)(const RunSettings&, Args...)) {
    return [f](Args... args, const std::string& problem, double duration, double dt, const std::string& method,
               const std::string& mode, bool dqSame, const py::object& events, bool transformer) -> R {
        RunSettings settings = SettingsOf(problem, duration, dt, method, mode, dqSame);
        settings.events = EventsOf(events);
        settings.transformer = transformer;
        return f(settings, std::forward<Args>(args)...);
    };
}

// The analysis takes the run keywords but the duration: it looks at the machine, not at a run.
#define GENTRANS_ANALYSIS_KEYWORD_ARGS                                                                        \
    py::arg("problem") = "linear", py::arg("dt") = 1e-3, py::arg("method") = "rk6", py::arg("mode") = "grid", \
    py::arg("dq_same") = true, py::arg("transformer") = false

template <class R, class... Args>
auto WithAnalysisKeywords(R (*f)(const RunSettings&, Args...)) {
    return [f](Args... args, const std::string& problem, double dt, const std::string& method, const std::string& mode,
               bool dqSame, bool transformer) -> R {
        RunSettings settings = SettingsOf(problem, RunSettings{}.duration, dt, method, mode, dqSame);
        settings.transformer = transformer;
        return f(settings, std::forward<Args>(args)...);
    };
}

// How many threads and lanes the runs of a call take (threads=, lanes=, as study() takes them),
// checked as every front end checks them; ValueError for a bad count.
inline ManyRunsControl SpreadOf(long long threads, long long lanes) {
    try {
        return CheckedSpread(threads, lanes);
    } catch (const Error& e) {
        throw py::value_error(e.what());
    }
}

// A run's table, shared with the numpy arrays that view it.
struct Result {
    ResultTable table;
    std::optional<double> changePercent;  // sweep runs only
    bool withEvents = false;              // the run had events: poleSlipTime is meaningful
    std::optional<double> poleSlipTime = std::nullopt;
};

// The events of events=: None, or a sequence of "T:WHAT" texts or (T, "WHAT") pairs; ValueError
// names a bad event.
EventList EventsOf(const py::handle& events);

// Each adds one family of names to the module.
void BindParameters(py::module_& module);
void BindResult(py::module_& module);
void BindRuns(py::module_& module);
void BindAnalysis(py::module_& module);
void BindStack(py::module_& module);
void BindTestBench(py::module_& module);
void BindMachine(py::module_& module);

}  // namespace gentrans::python
