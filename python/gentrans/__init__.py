"""Electrical transients of an RLC circuit and a synchronous generator, from Python.

The same model, options and bits as the window and ``gentrans-cli``::

    import gentrans
    p = gentrans.data_set(1)                     # the 60 parameters of data set 1
    p["LD1"] = 0.066                             # by name or column number; numbers or "0,066"
    r = gentrans.run(p, problem="nonlinear", duration=20, dt=0.2e-3)
    r.time, r["delta"], r.to_numpy()             # numpy views on the result table
    runs = gentrans.sweep(p, "LD1", band=0.25)   # the window's three-run sweep
    table = gentrans.study(p, vary={"LD1": gentrans.percent(-20, 20, 5),
                                    "J": [5500, 6100, 6700]})

Studies run on every core (:func:`study`) or, given a ``dask.distributed.Client``, on a cluster.
"""

from ._core import (
    CalculationError,
    Error,
    ParameterFileError,
    Parameters,
    Result,
    data_set,
    read_parameters,
    rlc_parameters,
    run,
    sweep,
    write_parameters,
)
from ._core import METRIC_NAMES, RESULT_COLUMNS
from ._study import Vary, grid, normal, percent, study, uniform

__all__ = [
    "CalculationError",
    "Error",
    "METRIC_NAMES",
    "ParameterFileError",
    "Parameters",
    "RESULT_COLUMNS",
    "Result",
    "Vary",
    "data_set",
    "grid",
    "normal",
    "percent",
    "read_parameters",
    "rlc_parameters",
    "run",
    "study",
    "sweep",
    "uniform",
    "write_parameters",
]
