#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "core/ResultTable.h"
#include "python/ModelAdapter.h"

namespace gentrans::python {

namespace py = pybind11;

// The module's exception classes: Error, and CalculationError and ParameterFileError beneath it.
struct ErrorTypes {
    py::object error;
    py::object calculation;
    py::object parameterFile;
    py::object referenceFile;
};
ErrorTypes& Errors();

// Raises the Python exception `type` with `message`, exactly as given.
[[noreturn]] void Raise(const py::object& type, const std::string& message);

// The column of a parameter named by header (str) or number (int); KeyError, IndexError, TypeError.
int ColumnOf(const ParameterTable& table, const py::handle& key);

// The settings of the keyword options; ValueError names a bad option.
StudySettings SettingsOf(const RunOptions& options);

// A run's table, shared with the numpy arrays that view it.
struct Result {
    ResultTable table;
    std::optional<double> changePercent;  // sweep runs only
};

// Each adds one family of names to the module.
void BindParameters(py::module_& module);
void BindResult(py::module_& module);
void BindRuns(py::module_& module);
void BindAnalysis(py::module_& module);
void BindTestBench(py::module_& module);

}  // namespace gentrans::python
