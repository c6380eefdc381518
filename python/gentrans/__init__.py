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
    gentrans.machine_parameters(p)["exact"]["X'd"]   # standard parameters, exact and classical
    gentrans.modes(gentrans.data_set(2))["eigenvalues"]  # small-signal modes at the operating point
    r = gentrans.run(gentrans.data_set(2), start="steady")  # from the operating point
    r.compare("measured.csv")                    # RMSE and largest deviation per variable
    gentrans.report(p, "report.html", problem="nonlinear")   # one self-contained HTML page
    gentrans.short_circuit_test(p)["test"]["T'd"]   # the test bench: sudden short circuit,
    gentrans.ssfr(p)["Ld"]                       # standstill frequency response,
    gentrans.fit(p, "measured.csv", parameters=["J", "D"], events=["0.1:us=0.3"])  # identification
    gentrans.fit_ssfr(p, "ssfr.csv", axis="d")["parameters"]   # the circuit from a frequency response

Studies run on every core (:func:`study`) or, given a ``dask.distributed.Client``, on a cluster.
"""

from ._core import CalculationError, Error, ParameterFileError, Parameters, ReferenceFileError, Result
from ._core import ClearingTime, StepWarning
from ._core import METRIC_NAMES, RESULT_COLUMNS, __version__
from ._result import Results, install as _install, units
from ._api import (
    compare,
    critical_clearing_time,
    data_set,
    fit,
    fit_ssfr,
    locus,
    machine_from_standard,
    machine_parameters,
    modes,
    operating_point,
    read_machine,
    read_parameters,
    rlc_parameters,
    run,
    sensitivity,
    short_circuit_test,
    ssfr,
    sweep,
    write_machine,
    write_parameters,
)
from ._report import report
from ._display import StudySummary as _StudySummary
from ._study import Vary, grid, normal, percent, study, uniform

_install()


def summary(table):
    """A study table at a glance (runs, failures, the range of each varied value, the spread of
    the swing and of the user metrics, the commonest failure messages); shows itself as HTML in
    a notebook."""
    return _StudySummary(table)

__all__ = [
    "CalculationError",
    "ClearingTime",
    "Error",
    "METRIC_NAMES",
    "ParameterFileError",
    "Parameters",
    "RESULT_COLUMNS",
    "ReferenceFileError",
    "Result",
    "Results",
    "StepWarning",
    "Vary",
    "compare",
    "critical_clearing_time",
    "data_set",
    "fit",
    "fit_ssfr",
    "grid",
    "locus",
    "machine_from_standard",
    "machine_parameters",
    "modes",
    "normal",
    "operating_point",
    "percent",
    "read_machine",
    "read_parameters",
    "report",
    "rlc_parameters",
    "run",
    "sensitivity",
    "short_circuit_test",
    "ssfr",
    "study",
    "summary",
    "sweep",
    "uniform",
    "units",
    "write_machine",
    "write_parameters",
]
