#include "python/Bindings.h"

namespace gentrans::python {

ErrorTypes& Errors() {
    // Never destroyed: the objects must not be released after the interpreter has ended.
    static ErrorTypes* types = new ErrorTypes;
    return *types;
}

void Raise(const py::object& type, const std::string& message) {
    PyErr_SetString(type.ptr(), message.c_str());
    throw py::error_already_set();
}

}  // namespace gentrans::python

PYBIND11_MODULE(_core, module) {
    using namespace gentrans::python;
    module.doc() = "The compiled core of gentrans; use the package gentrans.";
    ErrorTypes& errors = Errors();
    errors.error = py::exception<std::exception>(module, "Error", PyExc_RuntimeError);
    errors.error.attr("__doc__") = "Base class of the errors gentrans raises; str(e) is the program's message.";
    errors.calculation = py::exception<std::exception>(module, "CalculationError", errors.error.ptr());
    errors.calculation.attr("__doc__") = "A run failed: preparing the model or integrating it (the exact message).";
    errors.parameterFile = py::exception<std::exception>(module, "ParameterFileError", errors.error.ptr());
    errors.parameterFile.attr("__doc__") = "A parameter file could not be read or written.";
    BindParameters(module);
    BindResult(module);
    errors.referenceFile = py::exception<std::exception>(module, "ReferenceFileError", errors.error.ptr());
    errors.referenceFile.attr("__doc__") = "A CSV of reference curves could not be read; the message names line and column.";
    BindRuns(module);
    BindAnalysis(module);
    BindTestBench(module);
}
