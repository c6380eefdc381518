"""Results and parameter tables as numpy, pandas and xarray users expect them.

A Result is a table of rows over time whose columns are named: like a DataFrame, ``len`` counts
the rows, iteration and ``in`` go over the column names, and ``np.asarray(r)`` is the
(rows, 20) table. The engine's own time column is kept bit for bit; the time coordinates of
pandas and xarray are, for a run of whole steps of dt, the step times i / (steps per second),
the doubles nearest to i * dt, so that ``.loc[1.0]`` and ``.sel(time=1.0)`` find their row, and
the time column itself for a run whose step is not dt.
"""

import html
import math

import numpy as np

from . import _core

_GENERATOR_UNITS = {
    "time": "s", "Id": "rel.", "If": "rel.", "iD1": "rel.", "iD2": "rel.", "Iq": "rel.", "iQ1": "rel.",
    "iQ2": "rel.", "iQ3": "rel.", "w": "rad/s", "delta": "rad", "alfa": "rad", "beta": "rad", "Ud": "rel.",
    "Uq": "rel.", "U": "rel.", "I": "rel.", "P": "rel.", "Te": "rel.", "IU": "rel.·s",
}
_RLC_UNITS = dict({name: "" for name in _GENERATOR_UNITS}, time="s", Id="C", If="A")
_RLC_MEANING = {"Id": "charge q", "If": "current i"}


def options_of(result):
    return dict(getattr(result, "options", None) or {})


def units(result=None, problem=None):
    """The unit of every result column: per unit ("rel.") for the generator's currents and
    voltages, C and A for the RLC circuit's charge and current."""
    if problem is None and result is not None:
        problem = options_of(result).get("problem")
    return dict(_RLC_UNITS if problem == "rlc" else _GENERATOR_UNITS)


def label(name, unit):
    return f"{name} [{unit}]" if unit else name


def steps_per_second(result):
    """The run's steps per second: from its options, else from its time column."""
    dt = options_of(result).get("dt")
    if dt:
        return round(1 / dt)
    time = result.time
    if len(time) > 1 and time[-1] > time[0]:
        return round((len(time) - 1) / (time[-1] - time[0]))
    return 1000


def _step_grid(result):
    """(steps per second, steps, end): the run's step is end / steps. From the run's options
    where it has them (a failed run's partial rows too), else from its time column."""
    per_second = steps_per_second(result)
    duration = options_of(result).get("duration")
    if isinstance(duration, (int, float)) and not isinstance(duration, bool) and duration > 0:
        steps = math.trunc(per_second * float(duration))
        if steps >= 1:
            return per_second, steps, float(duration)
    time = result.time
    steps = len(time) - 1
    return per_second, steps, (float(time[-1]) if steps >= 1 else 0.0)


def step_times(result):
    """The time coordinate of the rows: for a run of whole steps of dt the step times
    i / (steps per second), the doubles nearest to i * dt (so that 1.0 finds the row the engine
    timed 1.0000000000000007); otherwise, where the step is not dt (1.9995 s of dt = 1 ms are 1999
    steps of 1.0002501 ms), the time column itself."""
    grid = _step_grid(result)
    per_second, steps, end = grid
    if steps < 1 or steps / per_second == end:
        return _times_of(np.arange(len(result)), grid)
    return np.array(result.time)


def _times_of(i, grid):
    per_second, steps, end = grid
    if steps < 1 or steps / per_second == end:
        return i / per_second
    return i * end / steps


# --- Result ------------------------------------------------------------------------------------

def _array(self, dtype=None, copy=None):
    table = self.to_numpy()
    if dtype is not None and np.dtype(dtype) != table.dtype:
        return table.astype(dtype)
    return table.copy() if copy else table


def _iter(self):
    return iter(self.columns)


def _getitem(core_getitem):
    def getitem(self, key):
        """A column by name or number as a numpy view; a list of them as a (rows, k) array (a
        copy), as ``frame[["If", "w"]]`` selects columns."""
        if isinstance(key, (list, tuple)):
            if not key:
                raise KeyError("name at least one column, e.g. r[['If', 'w']]")
            columns = [core_getitem(self, column) for column in key]
            return np.stack(columns, axis=1)
        return core_getitem(self, key)

    getitem.__name__ = "__getitem__"
    return getitem


def _contains(self, name):
    return isinstance(name, str) and name in self.columns


def _keys(self):
    """The 20 column names, as a mapping's keys."""
    return self.columns


def _items(self):
    """(name, column) for the 20 columns."""
    return [(name, self[name]) for name in self.columns]


def _to_pandas(self, index=None, copy=False):
    """The table as a pandas DataFrame.

    Parameters
    ----------
    index : None or "time"
        None: a RangeIndex and all 20 columns. "time": the step times i / (steps per second) as
        the index (so ``frame.loc[1.0]`` finds the row of 1 s) and the other 19 columns.
    copy : bool
        False: the frame views the result's memory and is read-only. True: a writable copy.

    ``frame.attrs["units"]`` holds each column's unit, ``frame.attrs["options"]`` the run's.
    """
    import pandas

    if index not in (None, "time"):
        raise ValueError(f"index must be None or 'time', not {index!r}")
    table = self.to_numpy()
    if copy:
        table = np.array(table)
    names = list(self.columns)
    if index == "time":
        frame = pandas.DataFrame(table[:, 1:], columns=names[1:], copy=False,
                                 index=pandas.Index(step_times(self), name="time"))
    else:
        frame = pandas.DataFrame(table, columns=names, copy=False)
    frame.attrs["units"] = units(self)
    frame.attrs["options"] = options_of(self)
    return frame


# Names the netCDF writers keep for themselves (scipy's file object has attributes of these
# names: a global attribute "mode" overwrites the file's mode).
_NETCDF_RESERVED = {"mode": "operating_mode"}
_NETCDF_RESERVED.update((name, "run_" + name) for name in (
    "filename", "fp", "use_mmap", "version_byte", "maskandscale", "dimensions", "variables"))


def event_text(event):
    if isinstance(event, str):
        return event
    time, what = event
    return f"{float(time)!r}:{what}"


def _plain_attrs(options):
    """The run's options as netCDF attributes: texts and numbers only (True/False as 1/0, the
    events as one text "T:WHAT; T:WHAT"), under names no netCDF writer keeps for itself."""
    attrs = {}
    for key, value in options.items():
        if key == "events" and value is not None and not isinstance(value, (str, bytes)):
            try:
                value = "; ".join(event_text(event) for event in value)
            except (TypeError, ValueError):
                continue
        if isinstance(value, bool) or type(value).__name__ == "bool_":
            value = int(value)
        elif isinstance(value, (int, np.integer)):
            value = int(value)
        elif isinstance(value, (float, np.floating)):
            value = float(value)
        elif not isinstance(value, str):
            continue
        attrs[_NETCDF_RESERVED.get(key, key)] = value
    return attrs


def _to_xarray(self):
    """The run as an ``xarray.Dataset``: the 19 variables over a ``time`` coordinate (the step
    times i / steps per second), each with its unit in ``attrs["units"]``; the run's options in
    the dataset's attrs. The variables view the result's memory."""
    import xarray

    table = self.to_numpy()
    unit = units(self)
    time = xarray.Variable("time", step_times(self), {"units": "s"})
    data = {name: xarray.Variable("time", table[:, j], {"units": unit[name]})
            for j, name in enumerate(self.columns) if j > 0}
    attrs = _plain_attrs(options_of(self))
    if self.change is not None:
        attrs["change_percent"] = self.change
    return xarray.Dataset(data, coords={"time": time}, attrs=attrs)


def _at(self, t, column=None):
    """The row of time `t`: a dict of the 20 values, or the value of `column`. The engine's
    times carry rounding in the last bits (t[1000] may be 1.0000000000000007); this finds the
    row of a step time all the same. A time between two steps is a KeyError."""
    grid = _step_grid(self)
    per_second, steps, end = grid
    whole = steps < 1 or steps / per_second == end
    step = 1 / per_second if whole else end / steps
    position = float(t) * per_second if whole else float(t) / step
    index = round(position)
    if not (0 <= index < len(self)):
        last = float(_times_of(max(len(self) - 1, 0), grid))
        raise KeyError(f"no row at t = {t!r} s: the run has rows from 0 to {last!r} s every {step!r} s")
    if abs(position - index) > 1e-6:
        below = math.floor(position)
        raise KeyError(f"no row at t = {t!r} s: it lies between steps; the nearest rows are at "
                       f"{float(_times_of(below, grid))!r} and {float(_times_of(below + 1, grid))!r} s")
    if column is not None:
        return float(self[column][index])
    return dict(zip(self.columns, self.to_numpy()[index].tolist()))


def _result_repr_html(self):
    rows = len(self)
    options = options_of(self)
    unit = units(self)
    head = f"<b>gentrans.Result</b>: {rows} rows"
    if rows:
        times = step_times(self)
        step = float(times[1] - times[0]) if rows > 1 else 0.0
        head += f", 0 to {float(times[-1]):g} s every {1000 * step:g} ms"
    if self.change is not None:
        head += f", change {self.change:+.2f} %"
    if options:
        head += "<br><small>" + html.escape(", ".join(f"{k}={v!r}" for k, v in options.items())) + "</small>"
    body = []
    if rows:
        table = self.to_numpy()
        for j, name in enumerate(self.columns):
            column = table[:, j]
            body.append("<tr>" + "".join(f"<td>{html.escape(str(cell))}</td>" for cell in (
                name, unit[name], f"{column[0]:.6g}", f"{column[-1]:.6g}", f"{column.min():.6g}",
                f"{column.max():.6g}")) + "</tr>")
    return (f"<div>{head}<table><thead><tr><th>column</th><th>unit</th><th>first</th><th>last</th>"
            f"<th>min</th><th>max</th></tr></thead><tbody>{''.join(body)}</tbody></table></div>")


def axes_for(ax, figsize=(7, 3.5)):
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt

    return plt.subplots(figsize=figsize)[1]


def draw_columns(ax, curves, unit):
    """Draws (x, y, name, line label) curves on `ax`; a second unit goes on a right-hand axis,
    as the window puts w beside the currents. Returns the axes used."""
    groups = []
    for _, _, name, _ in curves:
        if unit[name] not in groups:
            groups.append(unit[name])
    if len(groups) > 2:
        groups = groups[:1]  # more than two units share one unlabelled scale
    axes = {groups[0]: ax}
    if len(groups) == 2:
        axes[groups[1]] = ax.twinx()
    lines = []
    colors = iter(f"C{i}" for i in range(10_000))
    for x, y, name, line_label in curves:
        target = axes.get(unit[name], ax)
        lines += target.plot(x, y, label=line_label, color=next(colors))
    for group, target in axes.items():
        names = sorted({name for _, _, name, _ in curves if unit[name] == group or len(axes) == 1})
        target.set_ylabel(label(", ".join(names), group if len(axes) > 1 or len(groups) == 1 else ""))
    ax.set_xlabel("time [s]")
    if len(lines) > 1:
        ax.legend(lines, [line.get_label() for line in lines], fontsize="small")
    return ax


def _plot(self, *columns, ax=None):
    """Draws columns over time with matplotlib and returns the Axes: ``r.plot("If", "w")``.
    Units label the axes; a second unit gets a right-hand axis."""
    if not columns:
        raise TypeError("name the columns to draw, e.g. r.plot('If', 'delta')")
    unit = units(self)
    names = [column if isinstance(column, str) else self.columns[column] for column in columns]
    curves = [(self.time, self[name], name, label(name, unit[name])) for name in names]
    return draw_columns(axes_for(ax), curves, unit)


# --- Parameters --------------------------------------------------------------------------------

def _parameter_keys(self):
    """The names of the named columns, in column order (the reserved columns have none)."""
    return [name for name in self.names if name]


def _parameter_iter(self):
    """Iteration goes over the names, as a mapping's: ``for name in p`` with ``p[name]``."""
    return iter(_parameter_keys(self))


def _parameter_items(self):
    return [(name, self[name]) for name in _parameter_keys(self)]


def _parameter_values(self):
    return [self[name] for name in _parameter_keys(self)]


def _parameter_to_dict(self):
    """{name: value} of the named columns: numbers as float, inf for "  infinity", texts as str."""
    return dict(_parameter_items(self))


def _parameter_contains(self, key):
    if isinstance(key, str):
        return key in self.names or key in self.headers
    try:
        return 0 <= int(key) < len(self) and not isinstance(key, bool)
    except (TypeError, ValueError):
        return False


def _parameters_repr_html(self):
    rows = "".join(
        f"<tr><td>{c}</td><td>{html.escape(header)}</td><td><code>{html.escape(text)}</code></td></tr>"
        for c, (header, text) in enumerate(zip(self.headers, self.texts)))
    return (f"<div><b>gentrans.Parameters</b>: {len(self)} columns"
            f"<table><thead><tr><th>#</th><th>header</th><th>value</th></tr></thead>"
            f"<tbody>{rows}</tbody></table></div>")


# --- Several runs ------------------------------------------------------------------------------

class Results(list):
    """The runs of a sweep or of a study (``keep_results=True``): a list of :class:`Result`
    (None for a failed run) that also turns into one ``xarray.Dataset`` over run x time.

    ``coords`` holds, per run, the values that tell the runs apart (the sweep's ``change`` in
    percent, a study's varied parameters)."""

    def __init__(self, runs=(), coords=None):
        super().__init__(runs)
        self.coords = {name: np.asarray(values) for name, values in (coords or {}).items()}

    def __reduce__(self):
        return (Results, (list(self), self.coords))

    def _template(self):
        for run in self:
            if run is not None:
                return run
        return None

    def to_xarray(self):
        """One ``xarray.Dataset``: the 19 variables over (run, time), NaN for a failed run;
        coordinates ``run``, ``time`` (step times), ``failed`` and the values that tell the runs
        apart. The tables are copied once, into one block the variables view."""
        import xarray

        template = self._template()
        if template is None:
            raise ValueError("no run of these results finished: there is nothing to put over time")
        rows = len(template)
        block = _core._stack_results(list(self), rows)
        failed = np.array([run is None for run in self], dtype=bool)
        unit = units(template)
        data = {name: xarray.Variable(("run", "time"), block[:, :, j], {"units": unit[name]})
                for j, name in enumerate(_core.RESULT_COLUMNS) if j > 0}
        coords = {"run": np.arange(len(self)),
                  "time": xarray.Variable("time", step_times(template), {"units": "s"}),
                  "failed": ("run", failed)}
        for name, values in self.coords.items():
            coords[name] = ("run", values)
        return xarray.Dataset(data, coords=coords, attrs=_plain_attrs(options_of(template)))

    def plot(self, *columns, ax=None):
        """Draws the columns of every run over time (one line per run and column, labelled by
        the values that tell the runs apart) and returns the Axes."""
        if not columns:
            raise TypeError("name the columns to draw, e.g. runs.plot('delta')")
        template = self._template()
        unit = units(template)
        curves = []
        for i, run in enumerate(self):
            if run is None:
                continue
            tag = ", ".join(f"{name}={values[i]:g}" for name, values in self.coords.items()) or f"run {i}"
            for name in columns:
                curves.append((run.time, run[name], name, f"{label(name, unit[name])} ({tag})"))
        return draw_columns(axes_for(ax), curves, unit)

    def _repr_html_(self):
        failed = sum(run is None for run in self)
        return (f"<div><b>gentrans.Results</b>: {len(self)} runs, {failed} failed; "
                f"coordinates {html.escape(', '.join(self.coords) or 'none')}</div>")


def install():
    """Adds the methods above to the compiled classes."""
    result = _core.Result
    result.__array__ = _array
    result.__iter__ = _iter
    if not hasattr(result, "_core_getitem"):
        result._core_getitem = result.__getitem__
    result.__getitem__ = _getitem(result._core_getitem)
    result.__contains__ = _contains
    result.keys = _keys
    result.items = _items
    result.to_pandas = _to_pandas
    result.to_xarray = _to_xarray
    result.at = _at
    result.plot = _plot
    result._repr_html_ = _result_repr_html
    result.units = property(lambda self: units(self), doc="The unit of every column (dict).")

    parameters = _core.Parameters
    parameters.keys = _parameter_keys
    parameters.__iter__ = _parameter_iter
    parameters.items = _parameter_items
    parameters.values = _parameter_values
    parameters.to_dict = _parameter_to_dict
    parameters.__contains__ = _parameter_contains
    parameters._repr_html_ = _parameters_repr_html

