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
    if (!text) throw py::error_already_set();
    PyErr_SetObject(type.ptr(), text.ptr());
    throw py::error_already_set();
}

void RaiseFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ReferenceFileError& e) {
        Raise(Errors().referenceFile, FailureText(e));
    } catch (const std::exception& e) {
        Raise(Errors().calculation, FailureText(e));
    }
}

bool IsIndex(const py::handle& key) {
    return !py::isinstance<py::bool_>(key) && PyIndex_Check(key.ptr()) && !py::isinstance<py::float_>(key);
}

std::string PathOf(const py::handle& path) {
    const py::module_ os = py::module_::import("os");
    return os.attr("fsencode")(os.attr("fspath")(path)).cast<std::string>();
}

}  // namespace gentrans::python

PYBIND11_MODULE(_core, module) {
    using namespace gentrans::python;
    module.doc() = "The compiled core of gentrans; use the package gentrans.";
    module.attr("__version__") = gentrans::ProgramVersion;
    ErrorTypes& errors = Errors();
    errors.error = py::exception<std::exception>(module, "Error", PyExc_RuntimeError);
    errors.error.attr("__doc__") = "Base class of the errors gentrans raises; str(e) is the program's message.";
    errors.calculation = py::exception<std::exception>(module, "CalculationError", errors.error.ptr());
    errors.calculation.attr("__doc__") =
        "A run failed: preparing the model or integrating it (the exact message). When the integration "
        "failed, time is the time of the failing step, last_row the index of the last finished row and "
        "partial a Result of the rows up to it; None otherwise.";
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
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const gentrans::SettingError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
    BindStack(module);
    BindTestBench(module);
    BindMachine(module);
}
