"""The package's functions over the compiled core: the calls checked first, the answers given the
package's types (results that know their options, analysis answers that display themselves)."""

import functools

from . import _checks, _core, _display
from ._result import Results


def _public(core_function, name):
    """A function with the core function's name and help that checks the call first."""

    def decorate(body):
        @functools.wraps(core_function)
        def function(*args, **kwargs):
            return body(*args, **kwargs)

        function.__name__ = function.__qualname__ = name
        function.__module__ = "gentrans"
        return function

    return decorate


def _parameters_first(args, kwargs):
    return args[0] if args else kwargs.get("parameters")


@_public(_core.run, "run")
def run(*args, **kwargs):
    _checks.check_run_options(kwargs, _parameters_first(args, kwargs))
    options = _checks.options_of_call(_core.run, kwargs)
    try:
        result = _checks.call("run", _core.run, args, kwargs)
    except _core.CalculationError as error:
        if error.partial is not None:
            error.partial.options = options
        raise
    result.options = options
    return result


@_public(_core.sweep, "sweep")
def sweep(*args, **kwargs):
    _checks.check_run_options(kwargs, _parameters_first(args, kwargs))
    runs = _checks.call("sweep", _core.sweep, args, kwargs)
    options = _checks.options_of_call(_core.sweep, kwargs)
    for result in runs:
        result.options = dict(options)
    return Results(runs, coords={"change": [r.change for r in runs]})


def _analysis(core_function, name, wrap):
    @_public(core_function, name)
    def function(*args, **kwargs):
        _checks.check_table_fits(_parameters_first(args, kwargs), kwargs.get("problem", "linear"))
        return wrap(_checks.call(name, core_function, args, kwargs))

    return function


machine_parameters = _analysis(_core.machine_parameters, "machine_parameters", _display.MachineParameters)
operating_point = _analysis(_core.operating_point, "operating_point", _display.OperatingPoint)
modes = _analysis(_core.modes, "modes", _display.Modes)
locus = _analysis(_core.locus, "locus", lambda points: [_display.Modes(point) for point in points])


@_public(_core.read_parameters, "read_parameters")
def read_parameters(*args, **kwargs):
    return _checks.call("read_parameters", _core.read_parameters, args, kwargs)


@_public(_core.write_parameters, "write_parameters")
def write_parameters(*args, **kwargs):
    return _checks.call("write_parameters", _core.write_parameters, args, kwargs)


@_public(_core.machine_from_standard, "machine_from_standard")
def machine_from_standard(*args, **kwargs):
    return _core.machine_from_standard(*args, **kwargs)


@_public(_core.read_machine, "read_machine")
def read_machine(*args, **kwargs):
    return _checks.call("read_machine", _core.read_machine, args, kwargs)


@_public(_core.write_machine, "write_machine")
def write_machine(*args, **kwargs):
    return _checks.call("write_machine", _core.write_machine, args, kwargs)


@_public(_core.compare, "compare")
def compare(*args, **kwargs):
    return _checks.call("compare", _core.compare, args, kwargs)


@_public(_core.data_set, "data_set")
def data_set(*args, **kwargs):
    return _checks.call("data_set", _core.data_set, args, kwargs)


@_public(_core.rlc_parameters, "rlc_parameters")
def rlc_parameters(*args, **kwargs):
    return _checks.call("rlc_parameters", _core.rlc_parameters, args, kwargs)


def _checked(core_function, name):
    """The core function, its call checked: a wrong type or keyword is a TypeError naming the
    argument. A Python function, so that it pickles by name (Dask ships it to a worker)."""

    @_public(core_function, name)
    def function(*args, **kwargs):
        return _checks.call(name, core_function, args, kwargs)

    return function


critical_clearing_time = _checked(_core.critical_clearing_time, "critical_clearing_time")
fit = _checked(_core.fit, "fit")
sensitivity = _checked(_core.sensitivity, "sensitivity")
short_circuit_test = _checked(_core.short_circuit_test, "short_circuit_test")
ssfr = _checked(_core.ssfr, "ssfr")
fit_ssfr = _checked(_core.fit_ssfr, "fit_ssfr")
