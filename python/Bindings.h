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
#include "model/RunVocabulary.h"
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

// Gives every instance of the bound class T a value from the moment it exists: `make()` when made
// by __new__ alone (as pickle, copy and careless callers do), so that no method ever reads
// memory that no constructor wrote. __init__ and __setstate__ then assign to that value; a
// py::init constructor would be skipped on an instance that already holds one.
template <class T>
inline T (*MakeOnNew)() = nullptr;
template <class T>
inline newfunc BaseNewOf = nullptr;

template <class T>
void ConstructOnNew(const py::handle& cls, T (*make)()) {
    MakeOnNew<T> = make;
    BaseNewOf<T> = reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_new;
    // Set as the class's __new__, so that Python routes every construction through it.
    cls.attr("__new__") = py::staticmethod(py::cpp_function(
        [](const py::handle& subtype, const py::args& args, const py::kwargs& kwargs) {
            const py::detail::type_info* info = py::detail::get_type_info(typeid(T));
            if (!PyType_Check(subtype.ptr()) ||
                !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(subtype.ptr()), info->type))
                throw py::type_error(std::string(info->type->tp_name) + ".__new__(X): X is not a subtype of it");
            auto self = py::reinterpret_steal<py::object>(
                BaseNewOf<T>(reinterpret_cast<PyTypeObject*>(subtype.ptr()), args.ptr(), kwargs.ptr()));
            if (!self) throw py::error_already_set();
            auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
            py::detail::value_and_holder holder = instance->get_value_and_holder(info);
            holder.value_ptr() = new T(MakeOnNew<T>());
            instance->owned = true;
            info->init_instance(instance, nullptr);
            return self;
        },
        py::name("__new__")));
}

// Binds f as cls.__init__ or cls.__setstate__ assigning to the value the instance already holds
// (ConstructOnNew). Under those names pybind11 would take f for a constructor and skip it on an
// instance that holds a value, so f is made under `internalName` and set under `name`.
template <class Class, class F, class... Extra>
void DefAssigning(Class& cls, const char* name, const char* internalName, F&& f, const Extra&... extra) {
    cls.attr(name) = py::cpp_function(std::forward<F>(f), py::name(internalName), py::is_method(cls), extra...);
}

// The value of a state tuple's entry as T; TypeError naming what the state should hold.
template <class T>
T StateEntry(const py::tuple& state, std::size_t index, const char* what) {
    try {
        return state[index].cast<T>();
    } catch (const py::cast_error&) {
        throw py::type_error(std::string(what) + ", not " +
                             std::string(py::str(py::type::of(state[index]).attr("__name__"))));
    }
}

// Raises the Python exception `type` with `message`, exactly as given (bytes that are not UTF-8
// replaced by U+FFFD).
[[noreturn]] void Raise(const py::object& type, const std::string& message);

// Issues a warning of `category` (a warning class) that points at the line that called the
// package, past the package's own frames, as stacklevel does for a Python function.
void Warn(PyObject* category, const std::string& message);

// The bytes of a file name given as str, bytes or os.PathLike; TypeError for anything else.
std::string PathOf(const py::handle& path);
// The same, a TypeError naming `argument` and what it takes (a file, or a DataFrame of curves).
std::string PathOfArgument(const py::handle& path, const char* argument);

// Whether `reference` is a pandas DataFrame (or what looks like one) of reference curves.
bool IsFrame(const py::handle& reference);

// The reference curves of a CSV file (str, bytes or os.PathLike, read without the GIL) or of a
// pandas DataFrame (the time a column or the index); ReferenceFileError names line and column.
ReferenceCurves ReferenceOf(const py::handle& reference, const char* argument);

// Whether `key` is a whole number as an index (int, numpy integers), not a bool.
bool IsIndex(const py::handle& key);

// The column of a parameter named by header (str) or number (int, numpy integers) under
// FindParameter's rule; KeyError, IndexError, TypeError.
int ColumnOf(const ParameterTable& table, const py::handle& key);

// Raises what a computation run without the GIL threw: a bad reference file a
// ReferenceFileError, a refused setting (SettingError) a ValueError, anything else a
// CalculationError, with the program's message.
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

// Computations whose caller stopped waiting for them (Ctrl+C in a call that could not end at
// once): they finish on their own copies and their results are dropped. The interpreter waits
// for them as it exits, so that no computation outlives what it uses.
void KeepAbandoned(std::thread worker);
void JoinAbandoned();

// As `released`, answering Ctrl+C at once: compute(cancelled) runs on a thread of its own while
// this one asks Python for signals every 50 ms. A signal (KeyboardInterrupt, or whatever a signal
// handler raises) sets the flag and is raised, instead of the result or failure, as soon as the
// computation ends, or after 100 ms while it goes on (one that does not ask the flag, or asks it
// rarely): it then finishes unobserved (KeepAbandoned). So compute must own all it uses (capture
// copies) and hold no Python object.
template <class Compute>
auto interruptible(Compute compute) -> decltype(compute(std::declval<const std::atomic<bool>&>())) {
    using Value = decltype(compute(std::declval<const std::atomic<bool>&>()));
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::condition_variable doneSignal;
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr failure;
    };
    constexpr std::chrono::milliseconds pollInterval(50), grace(100);
    const auto shared = std::make_shared<Shared>();
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        std::thread worker([shared, compute = std::move(compute)]() mutable {
            std::optional<Value> value;
            std::exception_ptr failure;
            try {
                value.emplace(compute(shared->cancelled));
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(shared->mutex);
            shared->value = std::move(value);
            shared->failure = failure;
            shared->done = true;
            shared->doneSignal.notify_all();
        });
        std::unique_lock lock(shared->mutex);
        while (!shared->done && !interrupted) {
            if (shared->doneSignal.wait_for(lock, pollInterval, [&] { return shared->done; })) break;
            lock.unlock();
            {
                py::gil_scoped_acquire gil;
                // The raised exception stays set in this thread's state until it is thrown below.
                interrupted = PyErr_CheckSignals() != 0;
            }
            lock.lock();
        }
        if (interrupted) {
            shared->cancelled.store(true);
            shared->doneSignal.wait_for(lock, grace, [&] { return shared->done; });
        }
        const bool finished = shared->done;
        lock.unlock();
        if (finished)
            worker.join();
        else
            KeepAbandoned(std::move(worker));
    }
    if (interrupted) throw py::error_already_set();
    if (shared->failure) RaiseFailure(shared->failure);
    return std::move(*shared->value);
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
        CheckEventsFitProblem(settings.problemType, !settings.events.empty());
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
