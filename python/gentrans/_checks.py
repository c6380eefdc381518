"""Mistakes in a call caught before the core sees them, with messages in the caller's words.

The compiled functions answer a wrong keyword or type with their whole internal signature; here
the signature is read once from their docstring and a refused call is explained by name: the
unknown keyword (with the nearest known one), the option of the wrong type, the missing argument.
Keywords added to the core later are known here without a change.
"""

import ast
import difflib
import functools
import math
import numbers
import re

from . import _core

_SIGNATURE = re.compile(r"^\w+\((.*)\)(?: -> .*)?$")


def _split_top_level(text):
    parts, depth, start = [], 0, 0
    for i, char in enumerate(text):
        if char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        elif char == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        parts.append(text[start:].strip())
    return parts


@functools.lru_cache(maxsize=None)
def parameters_of(function):
    """[(name, annotation, has default, keyword only)] from a compiled function's docstring."""
    first = (function.__doc__ or "").lstrip().split("\n", 1)[0]
    match = _SIGNATURE.match(first)
    if not match:
        return ()
    result, keyword_only = [], False
    for part in _split_top_level(match.group(1)):
        if part == "*":
            keyword_only = True
            continue
        name, _, rest = part.partition(":")
        annotation, _, default = rest.partition("=")
        result.append((name.strip(), annotation.strip(), bool(default.strip()), keyword_only))
        _DEFAULTS[(function, name.strip())] = default.strip()
    return tuple(result)


_DEFAULTS = {}


def options_of_call(function, kwargs):
    """The keyword options of a call: the function's defaults, overridden by those given."""
    options = {}
    for name, _, has_default, keyword_only in parameters_of(function):
        if keyword_only and has_default:
            try:
                options[name] = ast.literal_eval(_DEFAULTS[(function, name)])
            except (ValueError, SyntaxError):
                options[name] = None
    options.update((key, value) for key, value in kwargs.items() if key in options)
    return options


def _type_fits(value, annotation):
    if annotation == "float":
        return isinstance(value, numbers.Real) and not isinstance(value, bool)
    if annotation == "int":
        return isinstance(value, numbers.Integral) and not isinstance(value, bool)
    if annotation == "str":
        return isinstance(value, str)
    if annotation == "bool":
        return isinstance(value, bool) or type(value).__name__ == "bool_"
    if annotation.endswith("Parameters"):
        return isinstance(value, _core.Parameters)
    if annotation.endswith("Result"):
        return isinstance(value, _core.Result)
    return True


_WORDS = {"float": "a number", "int": "a whole number", "str": "a text (str)", "bool": "True or False"}


def _wanted(annotation):
    if annotation.endswith("Parameters"):
        return "a gentrans.Parameters (gentrans.data_set(1), read_parameters(...))"
    if annotation.endswith("Result"):
        return "a gentrans.Result"
    return _WORDS.get(annotation, annotation)


def explain(name, function, args, kwargs, hidden=()):
    """Why `function` refused the call, by the names the caller used."""
    parameters = [p for p in parameters_of(function) if p[0] not in hidden]
    names = [p[0] for p in parameters]
    positional = [p for p in parameters if not p[3]]
    if len(args) > len(positional):
        keywords = ", ".join(p[0] + "=..." for p in parameters if p[3])
        return (f"{name}() takes {len(positional)} positional argument(s) "
                f"({', '.join(p[0] for p in positional)}); give the options by keyword: {keywords}")
    for key in kwargs:
        if key not in names:
            close = difflib.get_close_matches(key, names, n=1)
            hint = f"; did you mean {close[0]!r}?" if close else ""
            return f"{name}() got an unexpected keyword argument {key!r}{hint} It takes: {', '.join(names)}"
    given = dict(zip((p[0] for p in positional), args))
    given.update(kwargs)
    for parameter, annotation, has_default, _ in parameters:
        if parameter not in given:
            if not has_default:
                return f"{name}() is missing the argument {parameter!r}"
            continue
        value = given[parameter]
        if not _type_fits(value, annotation):
            return (f"{name}(): {parameter} must be {_wanted(annotation)}, "
                    f"not {type(value).__name__} {value!r}"[:300])
    return f"{name}(): the arguments do not fit {name}({', '.join(names)})"


def call(name, function, args, kwargs, hidden=()):
    """`function(*args, **kwargs)`, a refused call raised as a TypeError that explains it."""
    try:
        return function(*args, **kwargs)
    except TypeError as error:
        if "incompatible function arguments" not in str(error):
            raise
        raise TypeError(explain(name, function, args, kwargs, hidden)) from None


def steps_per_second(dt):
    return round(1 / dt) if dt else 0


def check_run_options(options, problem_table=None):
    """The checks the core makes only later or not at all: a run of at least one step, and a
    table made for the problem."""
    duration = options.get("duration", 5.0)
    dt = options.get("dt", 1e-3)
    if (isinstance(duration, numbers.Real) and not isinstance(duration, bool)
            and isinstance(dt, numbers.Real) and dt > 0 and math.isfinite(duration)):
        # As the core counts: trunc(steps per second * duration) steps.
        if 0 <= duration and math.trunc(steps_per_second(dt) * float(duration)) < 1:
            raise ValueError(f"duration {duration!r} s is shorter than one step of dt = {dt!r} s")
    if problem_table is not None:
        check_table_fits(problem_table, options.get("problem", "linear"))


def check_table_fits(parameters, problem):
    if not isinstance(parameters, _core.Parameters) or not isinstance(problem, str):
        return
    if problem in ("linear", "nonlinear") and len(parameters) < 60:
        raise ValueError(f"problem={problem!r} needs the generator's 60 parameters; this table has the "
                         f"{len(parameters)} of the RLC circuit (run it with problem='rlc')")


def positive_count(name, value, allow_none=True):
    """A whole number of at least 1 (or None where allowed), for counts the caller gives."""
    if value is None and allow_none:
        return None
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number of at least 1, not {type(value).__name__} {value!r}")
    if value < 1:
        raise ValueError(f"{name} must be at least 1, not {value!r}")
    return int(value)


def reference_csv(frame):
    """A DataFrame of reference curves as the CSV text the reference reader takes: the time from
    its "time" column, else from its index; every number written so that it reads back the same."""
    if "time" not in frame.columns:
        frame = frame.reset_index()
        frame = frame.rename(columns={frame.columns[0]: "time"})
    return frame.to_csv(index=False, float_format=lambda value: repr(float(value)))

