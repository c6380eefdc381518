/*
 * Sets up the Python extension module and holds the helpers its bindings share. Initialisation
 * fills one ErrorTypes object, which the raising functions read afterwards to turn C++ failures
 * into Python exceptions. Worker threads that nobody waits for are handed to a locked list, and an
 * exit handler joins them before the interpreter goes down. The remaining helpers place warnings
 * at the user's own code and check or convert Python arguments.
 */
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/Comparison.h"
#include "core/Version.h"
#include "model/RunVocabulary.h"
#include "python/Bindings.h"

namespace gentrans::python {

ErrorTypes& Errors() {
    // Never destroyed: the objects must not be released after the interpreter has ended.
    static ErrorTypes* types = new ErrorTypes;
    return *types;
}

void Raise(const py::object& type, const std::string& message) {
    // Messages quote file bytes: what is not UTF-8 is shown replaced rather than lost.
    py::object text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(message.data(), static_cast<py::ssize_t>(message.size()), "replace"));
    // A null result means that Python has already set an error, which error_already_set picks up.
    if (!text) throw py::error_already_set();
    // The text becomes the exception's argument, so str(e) gives the message. The constructor of
    // error_already_set then takes over the error set here, which needs the GIL.
    PyErr_SetObject(type.ptr(), text.ptr());
    throw py::error_already_set();
}

// Picks the Python exception by the C++ type, from the special to the general: error_already_set
// is itself a std::exception and would otherwise end as a CalculationError. The pointer must hold
// an exception, since rethrowing a null one is undefined.
void RaiseFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const py::error_already_set&) {
        throw;  // a Python callback's own exception
    } catch (const ReferenceFileError& e) {
        Raise(Errors().referenceFile, FailureText(e));
    } catch (const gentrans::SettingError& e) {
        // A call the command refuses before it computes anything.
        throw py::value_error(e.what());
    } catch (const std::exception& e) {
        Raise(Errors().calculation, FailureText(e));
    }
}

namespace {

// Threads left running by their owners. They are kept because destroying a std::thread that is
// still joinable terminates the process.
struct Abandoned {
    std::mutex mutex;
    std::vector<std::thread> workers;
};

Abandoned& abandoned() {
    // Never destroyed: workers may still be added while the interpreter ends.
    static Abandoned* workers = new Abandoned;
    return *workers;
}

}  // namespace

void KeepAbandoned(std::thread worker) {
    Abandoned& list = abandoned();
    std::lock_guard lock(list.mutex);
    list.workers.push_back(std::move(worker));
}

void JoinAbandoned() {
    std::vector<std::thread> workers;
    {
        Abandoned& list = abandoned();
        std::lock_guard lock(list.mutex);
        // Taken out under the lock but joined outside it, so that KeepAbandoned does not have to
        // wait for the joins. A worker added after the swap is not joined by this call.
        workers.swap(list.workers);
    }
    // A worker that needs the GIL to finish could never end while this thread held it.
    py::gil_scoped_release release;
    for (std::thread& worker : workers) worker.join();
}

// Walks up the Python stack to the first frame outside the package and warns there. With two
// package frames above a user's script, level goes from 1 to 3 and the warning names the script's
// line.
void Warn(PyObject* category, const std::string& message) {
    // The closing slash keeps a sibling folder whose name merely starts the same from counting as
    // the package.
    static const std::string package =
        py::str(py::module_::import("gentrans").attr("__path__")[py::int_(0)]).cast<std::string>() + "/";
    int level = 1;
    PyFrameObject* frame = PyEval_GetFrame();
    // PyEval_GetFrame lends its frame while PyFrame_GetBack hands over a new reference; with this
    // one added, the loop can release each frame alike.
    Py_XINCREF(frame);
    while (frame) {
        const auto code = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(PyFrame_GetCode(frame)));
        if (code.attr("co_filename").cast<std::string>().rfind(package, 0) != 0) break;
        PyFrameObject* back = PyFrame_GetBack(frame);
        Py_DECREF(frame);
        frame = back;
        ++level;
    }
    Py_XDECREF(frame);
    // Nonzero when the user's warning filter turns the warning into an exception.
    if (PyErr_WarnEx(category, message.c_str(), level) != 0) throw py::error_already_set();
}

bool IsIndex(const py::handle& key) {
    // A bool is an int in Python, so True would otherwise pass as index 1. Other types with
    // __index__, such as NumPy integers, are accepted.
    return !py::isinstance<py::bool_>(key) && PyIndex_Check(key.ptr()) && !py::isinstance<py::float_>(key);
}

std::string PathOf(const py::handle& path) {
    const py::module_ os = py::module_::import("os");
    // Encoding through os.fsencode keeps file names that are not valid UTF-8, which a plain
    // conversion of the str would refuse.
    return os.attr("fsencode")(os.attr("fspath")(path)).cast<std::string>();
}

std::string PathOfArgument(const py::handle& path, const char* argument) {
    // Checked before PathOf so that the error names the argument, which os.fspath could not do.
    if (!py::isinstance<py::str>(path) && !py::isinstance<py::bytes>(path) && !py::hasattr(path, "__fspath__"))
        throw py::type_error(std::string(argument) +
                             " must be a file name (str, bytes, os.PathLike) or a pandas DataFrame of curves, not " +
                             std::string(py::str(py::type::of(path).attr("__name__"))));
    return PathOf(path);
}

}  // namespace gentrans::python

PYBIND11_MODULE(_core, module) {
    using namespace gentrans::python;
    module.doc() = "The compiled core of gentrans; use the package gentrans.";
    module.attr("__version__") = gentrans::ProgramVersion;
    ErrorTypes& errors = Errors();
    // Created first, because the other error types take it as their base. Being a RuntimeError, it
    // is also caught by a caller's except RuntimeError.
    errors.error = py::exception<std::exception>(module, "Error", PyExc_RuntimeError);
    errors.error.attr("__doc__") = "Base class of the errors gentrans raises; str(e) is the program's message.";
    errors.calculation = py::exception<std::exception>(module, "CalculationError", errors.error.ptr());
    errors.calculation.attr("__doc__") =
        "A run failed: preparing the model or integrating it (the exact message). When the integration "
        "failed, time is the time of the failing step, last_row the index of the last finished row and "
        "partial a Result of the rows up to it; None otherwise.";
    // Set on the class, so that an error raised without a time still has the three attributes;
    // RaiseCalculation overrides them on the single instance.
    for (const char* name : {"time", "last_row", "partial"}) errors.calculation.attr(name) = py::none();
    errors.parameterFile = py::exception<std::exception>(module, "ParameterFileError", errors.error.ptr());
    errors.parameterFile.attr("__doc__") = "A parameter file could not be read or written.";
    BindParameters(module);
    BindResult(module);
    errors.referenceFile = py::exception<std::exception>(module, "ReferenceFileError", errors.error.ptr());
    errors.referenceFile.attr("__doc__") =
        "A CSV of reference curves could not be read; the message names line and column.";
    errors.stepWarning = py::exception<std::exception>(module, "StepWarning", PyExc_UserWarning);
    errors.stepWarning.attr("__doc__") =
        "The step of a run is too coarse for the model's fastest mode; the message names the step that would do.";
    BindRuns(module);
    BindAnalysis(module);
    // A keyword outside the run vocabulary, wherever it is read.
    py::register_exception_translator([](std::exception_ptr failure) {
        // An exception of another type leaves this function again, and pybind11 goes on to the
        // next translator.
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const gentrans::SettingError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
    BindStack(module);
    BindTestBench(module);
    BindMachine(module);
    // Exit handlers run while the interpreter still works, so JoinAbandoned can release the GIL
    // and take it back.
    py::module_::import("atexit").attr("register")(py::cpp_function(&JoinAbandoned));
}
