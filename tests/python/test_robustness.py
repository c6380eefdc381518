"""Objects that cannot be broken from Python, answers that travel as pickles, calls that Ctrl+C ends."""

import copyreg
import math
import os
import pickle
import time

import numpy as np
import pytest

import gentrans
from gentrans import _core
from conftest import bits

CLASSES = [gentrans.Parameters, gentrans.Result, gentrans.ClearingTime, _core.VariedParameter]


def public_members(obj):
    """Every public attribute, and what each gives when called without arguments."""
    for name in dir(obj):
        if name.startswith("_") and name not in ("__len__", "__repr__", "__str__", "__getstate__", "__copy__"):
            continue
        try:
            member = getattr(obj, name)
            if callable(member):
                member()
        except (TypeError, ValueError, KeyError, IndexError):
            pass


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_an_object_made_by_new_alone_holds_a_value(cls):
    public_members(cls.__new__(cls))  # nothing reads memory that no constructor wrote


def test_objects_made_by_new_alone_are_the_empty_ones():
    table = gentrans.Parameters.__new__(gentrans.Parameters)
    assert table == gentrans.Parameters() and len(table.copy()) == 60
    result = gentrans.Result.__new__(gentrans.Result)
    assert len(result) == 0 and result.time.shape == (0,) and result.to_numpy().shape == (0, 20)
    with pytest.raises(TypeError):
        gentrans.Result()  # results come from runs only


class Crafted:
    """A pickle that makes `cls` by __new__ and hands it `state`, as a hostile file may."""

    def __init__(self, cls, state):
        self.cls, self.state = cls, state

    @property
    def __class__(self):  # what the pickler takes the object for
        return self.cls

    def __reduce__(self):
        return copyreg.__newobj__, (self.cls,), self.state


ROWS = b"\0" * (20 * 8)
# (class, state, exception, pattern of its message)
CRAFTED = [
    (gentrans.Parameters, (["a"], ["b"], 10**12), ValueError, "between 1 and its 1 columns"),
    (gentrans.Parameters, (["a"], ["b"], -5), ValueError, "between 1 and its 1 columns"),
    (gentrans.Parameters, (["a"], ["b", "c"], 1), ValueError, "as many headers as texts"),
    (gentrans.Parameters, (["a"] * 5000, ["b"] * 5000, 1), ValueError, "at most 1000"),
    (gentrans.Parameters, ([1], ["b"], 1), TypeError, "headers of a parameter state are texts"),
    (gentrans.Parameters, (["a"], ["b"], 1.5), TypeError, "column count"),
    (gentrans.Parameters, (["a"], ["x\ny"], 1), ValueError, "no control character"),
    (gentrans.Parameters, (["a\x00"], ["x"], 1), ValueError, "no control character"),
    (gentrans.Parameters, (["a"], ["b"]), ValueError, "headers, texts"),
    (gentrans.Parameters, "state", TypeError, "headers, texts"),
    (gentrans.Result, (ROWS[:-1], 1, None, {}), ValueError, "does not hold its rows"),
    (gentrans.Result, (ROWS, 2, None, {}), ValueError, "does not hold its rows"),
    (gentrans.Result, (ROWS, -1, None, {}), ValueError, "does not hold its rows"),
    (gentrans.Result, ("text", 0, None, {}), TypeError, "bytes"),
    (gentrans.Result, (ROWS, 1, "up", {}), TypeError, "change"),
    (gentrans.Result, (ROWS, 1, None, []), TypeError, "attributes"),
    (gentrans.Result, (ROWS, 1, None, {}, "never"), TypeError, "pole slip"),
    (gentrans.ClearingTime, ("maybe", 0.1, 0.2, False, None, 6.0, 3, 9, 0, "", ""), ValueError,
     "'found', 'below' or 'above'"),
    (gentrans.ClearingTime, ("found", "a", 0.2, False, None, 6.0, 3, 9, 0, "", ""), TypeError, "durations"),
    (gentrans.ClearingTime, ("found", 0.1, 0.2, False, "x", 6.0, 3, 9, 0, "", ""), TypeError, "durations"),
    (gentrans.ClearingTime, ("found", 0.1, 0.2, False, None, 6.0, 2**40, 9, 0, "", ""), TypeError, "rounds"),
    (gentrans.ClearingTime, ("found",), ValueError, "outcome, stable"),
]


@pytest.mark.parametrize("cls,state,error,message", CRAFTED, ids=[f"crafted{i}" for i in range(len(CRAFTED))])
def test_a_crafted_pickle_is_refused_with_a_clear_error(cls, state, error, message):
    with pytest.raises(error, match=message):
        pickle.loads(pickle.dumps(Crafted(cls, state)))


def test_a_result_with_rows_keeps_its_table_against_a_new_state():
    r = gentrans.run(gentrans.data_set(1), duration=0.01)
    view = r["If"]
    with pytest.raises(TypeError, match="cannot be replaced"):
        r.__setstate__((b"", 0, None, {}))
    assert len(r) == 11 and view[-1] == r["If"][-1]


def same(a, b):
    """Equal to the bit: numbers, arrays, dicts, lists, results."""
    if isinstance(a, dict):
        return type(a) is type(b) and list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, (list, tuple)):
        return type(a) is type(b) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, gentrans.Result):
        return same(np.asarray(a), np.asarray(b)) and same(a.pole_slip_time, b.pole_slip_time) \
            and a.change == b.change and getattr(a, "options", None) == getattr(b, "options", None)
    if isinstance(a, gentrans.ClearingTime):
        fields = ("outcome", "value", "stable", "unstable", "stable_again", "run_duration", "runs", "rounds",
                  "failed_runs", "failure")
        return str(a) == str(b) and same([getattr(a, f) for f in fields], [getattr(b, f) for f in fields])
    if isinstance(a, (np.ndarray, float, complex)) and not isinstance(a, bool):
        a, b = np.asarray(a), np.asarray(b)
        if a.dtype.kind == "c":
            return same(a.real, b.real) and same(a.imag, b.imag)
        if a.dtype == object:
            return a.tolist() == b.tolist()
        return a.shape == b.shape and np.array_equal(bits(a), bits(b))
    return a == b


def test_every_answer_pickles_to_the_bit():
    p = gentrans.data_set(2)
    answers = {
        "run with events": gentrans.run(p, duration=3, events=["2:us=0", "2.4:us=1"]),
        "sweep": gentrans.sweep(gentrans.data_set(1), "LD1", duration=0.05),
        "clearing time": gentrans.critical_clearing_time(p, start=2, accuracy=0.05, horizon=1),
        "machine parameters": gentrans.machine_parameters(p),
        "operating point": gentrans.operating_point(p),
        "modes": gentrans.modes(p),
        "locus": gentrans.locus(p, "LD1", [0.05, 0.06]),
        "short-circuit test": gentrans.short_circuit_test(p, duration=0.5),
        "ssfr": gentrans.ssfr(p, points_per_decade=2),
        "comparison": gentrans.run(p, duration=0.2).compare(gentrans.run(p, duration=0.2).to_pandas()),
    }
    assert not math.isnan(answers["run with events"].pole_slip_time)
    for name, answer in answers.items():
        assert same(pickle.loads(pickle.dumps(answer)), answer), name


def test_the_public_functions_pickle_by_name():
    for name in gentrans.__all__:
        function = getattr(gentrans, name)
        if callable(function) and not isinstance(function, type):
            assert pickle.loads(pickle.dumps(function)) is function, name


THREADS_AT_START = len(os.listdir("/proc/self/task"))

# Seconds of the saturated machine at 0.2 ms: a million steps a run, about half a second on a fast core.
LONG = dict(problem="nonlinear", dt=0.2e-3, duration=200)


@pytest.mark.parametrize("call", [
    lambda: gentrans.run(gentrans.data_set(1), **LONG),
    lambda: gentrans.sweep(gentrans.data_set(1), "LD1", **LONG),
    lambda: gentrans.study(gentrans.data_set(1), {"LD1": [0.05, 0.06]}, threads=1, lanes=1, **LONG),
], ids=["run", "sweep", "study"])
def test_ctrl_c_ends_a_call_while_it_computes(call):
    import _thread
    import threading

    # Ctrl+C 0.1 s into a call of half a second or more: the call raises it while its computation goes on (the
    # thread that makes it is still there), not once the computation has ended. What an earlier
    # case left running ends first.
    for _ in range(1200):
        if len(os.listdir("/proc/self/task")) <= THREADS_AT_START:
            break
        time.sleep(0.05)
    threads = len(os.listdir("/proc/self/task"))
    timer = threading.Timer(0.1, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        call()
    timer.join()
    assert len(os.listdir("/proc/self/task")) > threads
    assert len(gentrans.run(gentrans.data_set(1), duration=0.01)) == 11  # the next call works
