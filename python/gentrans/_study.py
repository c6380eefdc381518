"""Studies over many parameters: the plan, the runs in chunks on all cores, and the table."""

import difflib
import numbers
import os
from dataclasses import dataclass

import numpy as np

from . import _checks, _core
from ._chunk import run_chunk
from ._progress import Progress
from ._result import Results

# Tables a chunk may hold at once when the study keeps them or user metrics need them.
_CHUNK_MEMORY = 64 * 1024 * 1024


@dataclass(frozen=True)
class Vary:
    """How a study varies one parameter; made by :func:`grid`, :func:`percent`,
    :func:`uniform`, :func:`normal`, or from a list of values."""

    kind: str
    values: tuple = ()
    first: float = 0.0
    second: float = 0.0
    count: int = 0
    percent: bool = False


def grid(first, last, count):
    """`count` values evenly from `first` to `last`, both included (a grid axis)."""
    return Vary("grid", first=float(first), second=float(last), count=int(count))


def percent(first, last, count=3):
    """`count` changes evenly from `first` to `last` percent of the base value (a grid axis):
    the value is (x * 0.01 + 1) * base, as the window's sweep forms it. ``percent(-25, 25)``
    are the sweep's three values."""
    return Vary("grid", first=float(first), second=float(last), count=int(count), percent=True)


def uniform(low, high, *, percent=False):
    """Random values evenly distributed between `low` and `high` (percent changes of the base
    value with ``percent=True``)."""
    return Vary("uniform", first=float(low), second=float(high), percent=percent)


def normal(mean, sd, *, percent=False):
    """Random values normally distributed (percent changes of the base value with
    ``percent=True``)."""
    return Vary("normal", first=float(mean), second=float(sd), percent=percent)


def _number(value):
    if isinstance(value, str):
        scratch = _core.Parameters()
        try:
            scratch[1] = value
        except ValueError as error:
            hint = str(error).partition(": the decimal")[2]
            raise ValueError(f"'{value}' is not a valid floating point value"
                             + (": the decimal" + hint if hint else "")) from None
        return scratch[1]
    return float(value)


def _variation(value):
    if isinstance(value, Vary):
        return value
    if isinstance(value, (str, bytes)) or not hasattr(value, "__iter__"):
        raise TypeError("vary takes, per parameter, a list of values or gentrans.grid/percent/uniform/normal")
    return Vary("values", values=tuple(_number(v) for v in value))


def plan(base, vary, samples=None, seed=None, events=None):
    """The study's runs: (columns, names, values, event quantities) with one row of values per
    run: the table's columns first, then the numbers of the events ("event2.time",
    "fault.duration"), as the core takes them.

    A grid (every combination, the first parameter varying slowest) unless `samples` is given;
    then `samples` seeded random draws."""
    if not vary:
        raise ValueError("vary names at least one parameter")
    columns, names, parameters = [], [], []
    quantities, quantity_parameters = [], []
    for key, value in vary.items():
        how = _variation(value)
        if isinstance(key, str) and _core._is_event_quantity(key, events):
            if how.percent:
                raise ValueError(f"vary {key!r}: give the numbers themselves, not percent")
            if key in quantities:
                raise ValueError(f"{key!r} is varied twice")
            quantities.append(key)
            quantity_parameters.append(_core.VariedParameter(0, how.kind, list(how.values), how.first, how.second,
                                                             how.count, how.percent))
            continue
        column = base.column(key)
        name = base.names[column] if column < len(base) else ""
        columns.append(column)
        names.append(name or f"column {column}")
        parameters.append(_core.VariedParameter(column, how.kind, list(how.values), how.first, how.second,
                                                how.count, how.percent))
    if len(set(columns)) != len(columns):
        raise ValueError("a parameter is varied twice")
    names += quantities
    parameters += quantity_parameters
    if samples is None:
        values = _core._grid_values(base, parameters)
    else:
        values = _core._random_values(base, parameters, int(samples), int(seed))
    return columns, names, values, quantities


def _user_metrics(metrics):
    if metrics is None:
        return []
    if callable(metrics):
        metrics = [metrics]
    if isinstance(metrics, dict):
        pairs = list(metrics.items())
    else:
        pairs = [(getattr(f, "__name__", f"metric {i}"), f) for i, f in enumerate(metrics)]
    for name, function in pairs:
        if not callable(function):
            raise TypeError(f"metric {name!r} is not a function of a Result")
    return pairs


def _table(names, values, metrics, failed, messages, user, user_values, as_pandas):
    columns = {}
    for j, name in enumerate(names):
        columns[name] = values[:, j]
    for j, name in enumerate(_core.METRIC_NAMES):
        columns[name] = metrics[:, j]
    failed, failed_at, last_row = failed
    columns["failed"] = failed
    columns["message"] = np.array(messages, dtype=object)
    columns["failed_at"] = failed_at
    columns["last_row"] = last_row
    for (name, _), column in zip(user, user_values):
        columns[name] = np.asarray(column, dtype=float)
    if len(columns) != len(names) + len(_core.METRIC_NAMES) + 4 + len(user):
        raise ValueError("a metric's name is used twice")
    if as_pandas is None or as_pandas:
        try:
            import pandas
        except ImportError:
            if as_pandas:
                raise
        else:
            return pandas.DataFrame(columns)
    table = np.empty(len(failed), dtype=[(name, column.dtype) for name, column in columns.items()])
    for name, column in columns.items():
        table[name] = column
    return table


def study(base, vary, metrics=None, *, samples=None, seed=None, client=None, keep_results=False,
          progress=None, chunk_size=None, threads=0, lanes=0, as_pandas=None, **options):
    """Runs many variants of a parameter table and gathers one row per run, in run order.

    Parameters
    ----------
    base : Parameters
        The table every run starts from; not changed.
    vary : dict
        Parameter (name or column number) to how it varies: a list of values (numbers or the
        window's texts), ``grid(first, last, count)`` or ``percent(first, last, count)`` for a
        full grid over all of them; ``uniform(low, high)`` or ``normal(mean, sd)`` (each also
        with ``percent=True``) together with `samples`. With `events`, a number of the events
        varies as a parameter does, given as numbers: ``"event2.time"`` (the time of the second
        event), ``"event1.value"`` (its voltage factor and the like), ``"fault.duration"`` (from
        the first voltage event below 1 to the next voltage event), as ``gentrans-cli --vary``.
    metrics : callable, list of callables or dict of name to callable, optional
        Functions of a :class:`Result` giving a number, each a further column (NaN for a failed
        run). They run in this process after each chunk of runs (on the workers with `client`).
    samples : int, optional
        Random draws instead of a grid.
    seed : int, optional
        The seed of the draws; the same seed gives the same draws on every machine. Without one
        a seed is drawn and kept in the table (``table.attrs["seed"]`` for a DataFrame).
    client : dask.distributed.Client, optional
        Runs the chunks on the cluster; the table equals the local one bit for bit.
    keep_results : bool
        Also return every run's :class:`Result` (None for a failed run). Costs the memory of
        every table; without it memory does not grow with the number of runs.
    progress : bool, optional
        Show a progress bar (tqdm where installed); by default when standard error is a terminal.
    chunk_size : int, optional
        Runs per chunk; by default all at once, or as many tables as fit in 64 MB when they are
        needed for `metrics` or `keep_results`, or four chunks per worker thread on a cluster.
    threads : int
        Threads per machine; 0 uses every core.
    lanes : int
        Generator runs side by side in each core's vector registers: 4 (AVX), 2 (SSE2) or 1 (one
        run at a time); 0, the default, takes the widest the processor has. Every run's results
        are exactly, bit for bit, those of ``lanes=1``.
    as_pandas : bool, optional
        A pandas DataFrame (the default where pandas is installed) or a numpy structured array.
    problem, duration, dt, method, mode, dq_same, start
        The options of :func:`run`, the same for every run; with ``start="steady"`` every run
        starts from its own operating point, and a run without one is a failed row with the
        reason.

    Returns
    -------
    DataFrame or numpy structured array, or (table, list of Result) with `keep_results`
        Columns: the varied values (by parameter name), the built-in metrics (``peak_<column>``:
        the value of largest magnitude, sign kept; ``final_<column>``; ``delta_swing``: the
        largest ``|delta(t) - delta(0)|``; ``delta_swing_time``: when it is first reached),
        ``failed``, ``message`` (the run's error or None), ``failed_at`` (the time of the step
        where the integration failed, NaN otherwise), ``last_row`` (the index of the last row
        finished before it, -1 otherwise), then the user metrics. A user metric that raises
        makes its run failed, with the metric's error and the run's index in ``message``.

    A failed run never stops the study. Ctrl+C cancels it: KeyboardInterrupt is raised within a
    tenth of a second, nothing more starts, and the runs under way finish unobserved.
    """
    _check_study_call(base, options, samples, seed, chunk_size, threads)
    chunk_size = None if chunk_size is None else int(chunk_size)
    if samples is not None and seed is None:
        seed = int.from_bytes(os.urandom(8), "little") >> 1
    columns, names, values, quantities = plan(base, vary, samples, seed, options.get("events"))
    user = _user_metrics(metrics)
    runs = len(values)
    bar = Progress(runs, progress)
    try:
        if client is not None:
            if keep_results:
                raise ValueError("keep_results needs a local study: results stay on the workers")
            from ._dask import run_on_cluster
            parts = run_on_cluster(client, base, columns, values, user, threads, chunk_size, bar, options,
                                   lanes=lanes, quantities=quantities)
        else:
            if chunk_size is None:
                chunk_size = max(1, runs)
                if user or keep_results:
                    table_bytes = _core._rows_per_run(**options) * len(_core.RESULT_COLUMNS) * 8
                    chunk_size = max(os.cpu_count() or 1, _CHUNK_MEMORY // table_bytes)
            parts = []
            for start in range(0, runs, chunk_size):
                chunk = values[start:start + chunk_size]
                parts.append(run_chunk(base, columns, chunk, user, keep_results, threads,
                                       bar.chunk_running, options, first=start, lanes=lanes,
                                       quantities=quantities))
                bar.chunk_finished(len(chunk))
    finally:
        bar.close()

    width = len(_core.METRIC_NAMES)
    metrics_array = np.concatenate([p[0] for p in parts]) if parts else np.empty((0, width))
    failed = tuple(np.concatenate([p[1][k] for p in parts]) if parts else np.empty(0, dtype=dtype)
                   for k, dtype in enumerate((bool, float, np.int64)))
    messages = [m for p in parts for m in p[2]]
    user_values = [[v for p in parts for v in p[3][k]] for k in range(len(user))]
    table = _table(names, values, metrics_array, failed, messages, user, user_values, as_pandas)
    if samples is not None and hasattr(table, "attrs"):
        table.attrs["seed"] = seed
    if keep_results:
        coords = {name: values[:, j] for j, name in enumerate(names)}
        return table, Results([r for p in parts for r in p[4]], coords=coords)
    return table


# The keywords of study() itself; the rest are the options of every run.
_STUDY_KEYWORDS = ("base", "vary", "metrics", "samples", "seed", "client", "keep_results", "progress",
                   "chunk_size", "threads", "as_pandas")
# Keywords of the core's study call that the study sets itself.
_INTERNAL = ("parameters", "columns", "values", "keep", "threads", "progress", "event_quantities")


def _check_study_call(base, options, samples, seed, chunk_size, threads):
    if not isinstance(base, _core.Parameters):
        raise TypeError(f"study(): base must be a gentrans.Parameters, not {type(base).__name__}")
    known = [p[0] for p in _checks.parameters_of(_core._run_study) if p[0] not in _INTERNAL]
    for key in options:
        if key not in known:
            close = difflib.get_close_matches(key, known + list(_STUDY_KEYWORDS), n=1)
            hint = f"; did you mean {close[0]!r}?" if close else ""
            raise TypeError(f"study() got an unexpected keyword argument {key!r}{hint} "
                            f"It takes: {', '.join(_STUDY_KEYWORDS + tuple(known))}")
    for parameter, annotation, _, _ in _checks.parameters_of(_core._run_study):
        if parameter in options and not _checks._type_fits(options[parameter], annotation):
            raise TypeError(f"study(): {parameter} must be {_checks._wanted(annotation)}, "
                            f"not {type(options[parameter]).__name__} {options[parameter]!r}")
    _checks.check_run_options(options, base)
    _checks.positive_count("samples", samples)
    _checks.positive_count("chunk_size", chunk_size)
    if seed is not None and (isinstance(seed, bool) or not isinstance(seed, numbers.Integral) or seed < 0):
        raise ValueError(f"seed must be a whole number of at least 0, not {seed!r}")
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 0:
        raise ValueError(f"threads must be a whole number of at least 0 (0: every core), not {threads!r}")
