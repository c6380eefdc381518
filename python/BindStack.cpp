#include <pybind11/numpy.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/LargeBlock.h"
#include "python/Bindings.h"

namespace gentrans::python {
namespace {

// Many runs' tables in one (runs, rows, 20) array, NaN for a missing run: the one copy that an
// xarray Dataset over run x time needs. The block comes in huge pages where the system has them
// (a fresh 4 KiB page costs a fault each: most of the time of a plain copy), and the copying
// goes on without the GIL.
py::array stack(const py::list& results, std::size_t rows) {
    const std::size_t runs = results.size();
    const std::size_t runValues = rows * ResultColumnCount;
    std::vector<const double*> sources(runs, nullptr);
    for (std::size_t i = 0; i < runs; ++i) {
        if (results[i].is_none()) continue;
        const Result& result = results[i].cast<const Result&>();
        if (result.table.rowCount() != rows)
            throw py::value_error("run " + std::to_string(i) + " has " + std::to_string(result.table.rowCount()) +
                                  " rows, not " + std::to_string(rows) + ": the runs differ in duration or step");
        if (rows > 0) sources[i] = result.table.row(0);
    }
    auto block = std::make_unique<LargeBlock>(std::max<std::size_t>(runs * runValues, 1));
    {
        py::gil_scoped_release release;
        for (std::size_t i = 0; i < runs; ++i) {
            double* target = block->data() + i * runValues;
            if (sources[i])
                std::memcpy(target, sources[i], runValues * sizeof(double));
            else
                std::fill(target, target + runValues, std::numeric_limits<double>::quiet_NaN());
        }
    }
    double* data = block->data();
    py::capsule owner(block.release(), [](void* pointer) { delete static_cast<LargeBlock*>(pointer); });
    constexpr auto valueBytes = static_cast<py::ssize_t>(sizeof(double));
    return py::array(
        py::dtype::of<double>(),
        {static_cast<py::ssize_t>(runs), static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(ResultColumnCount)},
        {static_cast<py::ssize_t>(runValues) * valueBytes, static_cast<py::ssize_t>(ResultColumnCount) * valueBytes,
         valueBytes},
        data, owner);
}

}  // namespace

void BindStack(py::module_& module) {
    module.def("_stack_results", &stack, py::arg("results"), py::arg("rows"),
               "The tables of many runs as one (runs, rows, 20) array, NaN for None (internal).");
}

}  // namespace gentrans::python
