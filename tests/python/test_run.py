import io
import math
import pickle

import numpy as np
import pytest

import gentrans
from conftest import bits


def cli_table(cli, tmp_path, *options):
    path = tmp_path / "run.csv"
    status, _, err = cli(*options, "--csv", str(path))
    assert status == 0, err
    text = path.read_text()
    header, _, body = text.partition("\n")
    return header.split(","), np.loadtxt(io.StringIO(body), delimiter=",", ndmin=2, converters=float)


# (gentrans-cli options, the same run from Python)
CASES = [
    ((), lambda: gentrans.run(gentrans.data_set(1))),
    (("--problem", "nonlinear", "--dataset", "2", "--dt", "0.2", "--duration", "1"),
     lambda: gentrans.run(gentrans.data_set(2), problem="nonlinear", dt=0.2e-3, duration=1)),
    (("--problem", "nonlinear", "--no-dq-same", "--duration", "4.5"),
     lambda: gentrans.run(gentrans.data_set(1), problem="nonlinear", dq_same=False, duration=4.5)),
    (("--method", "rk4", "--mode", "separate", "--duration", "2", "--dt", "0.5", "--set", "37=0,066"),
     lambda: gentrans.run(with_ld1(0.066), method="rk4", mode="separate", duration=2, dt=0.5e-3)),
    (("--problem", "rlc", "--set", "0=10", "--set", "1=4", "--set", "2=0,5", "--set", "3=0,01", "--set", "4=0,02",
      "--set", "5=-1", "--duration", "1"),
     lambda: gentrans.run(gentrans.rlc_parameters(U=10, R=4, L="0,5", C=0.01, q0=0.02, I0=-1), problem="rlc",
                          duration=1)),
]


def with_ld1(value):
    p = gentrans.data_set(1)
    p["LD1"] = value
    return p


@pytest.mark.parametrize("options,python_run", CASES, ids=["default", "nonlinear-2", "dq-differ", "rk4-separate", "rlc"])
def test_run_equals_batch_runner_bit_for_bit(cli, tmp_path, options, python_run):
    header, expected = cli_table(cli, tmp_path, *options)
    result = python_run()
    assert list(result.columns) == header
    assert np.array_equal(bits(result.to_numpy()), bits(expected))


def test_version_is_the_batch_runners(cli):
    assert cli("--version") == (0, f"gentrans-cli {gentrans.__version__}\n", "")


def test_sweep_equals_batch_runner_bit_for_bit(cli, tmp_path):
    header, expected = cli_table(cli, tmp_path, "--problem", "nonlinear", "--duration", "0.5", "--sweep", "17",
                                 "--band", "10")
    p = gentrans.data_set(1)
    runs = gentrans.sweep(p, "fs", band=0.1, problem="nonlinear", duration=0.5)
    assert [r.change for r in runs] == [-10.0, 0.0, 10.0]
    got = np.vstack([np.column_stack([np.full(len(r), r.change), r.to_numpy()]) for r in runs])
    assert header[0] == "change"
    assert np.array_equal(bits(got), bits(expected))
    assert p.text("fs") == "50"  # the caller's table is untouched


ERROR_CASES = [
    ("--problem", "nonlinear", "--set", "20=0", "--duration", "0.05"),
    ("--problem", "nonlinear", "--dataset", "2", "--no-dq-same", "--duration", "0.05"),
    ("--problem", "linear", "--set", "56=0", "--duration", "0.05"),
    ("--set", "37=0.06", "--duration", "0.05"),
    ("--problem", "rlc", "--duration", "0.05"),
]


def python_options(options):
    """The keyword options and the table that a list of gentrans-cli options describes."""
    names = {"--problem": "problem", "--duration": "duration"}
    kwargs, p = {}, gentrans.data_set(1)
    it = iter(options)
    for option in it:
        if option == "--no-dq-same":
            kwargs["dq_same"] = False
        elif option == "--dataset":
            p = gentrans.data_set(int(next(it)))
        elif option == "--set":
            # As the batch runner takes it: a text that is no number reaches the run, which names it.
            column, text = next(it).split("=", 1)
            headers, texts, count = p.to_state()
            texts[int(column)] = text
            p = gentrans.Parameters.from_state((headers, texts, count))
        else:
            value = next(it)
            kwargs[names[option]] = float(value) if option == "--duration" else value
    return p, kwargs


@pytest.mark.parametrize("options", ERROR_CASES)
def test_errors_carry_the_batch_runners_exact_message(cli, options):
    status, _, err = cli(*options)
    assert status == 1
    p, kwargs = python_options(options)
    with pytest.raises(gentrans.CalculationError) as raised:
        gentrans.run(p, **kwargs)
    assert str(raised.value) == err.rstrip("\n")
    assert isinstance(raised.value, gentrans.Error)


def test_bad_text_and_bad_options():
    p = gentrans.data_set(1)
    headers, texts, count = p.to_state()
    texts[37] = "0.06"  # as a file may bring it
    with pytest.raises(gentrans.CalculationError, match=r"^'0.06' is not a valid floating point value$"):
        gentrans.run(gentrans.Parameters.from_state((headers, texts, count)), duration=0.01)
    with pytest.raises(ValueError, match="dt must be"):
        gentrans.run(gentrans.data_set(1), dt=0.3e-3)
    with pytest.raises(ValueError, match="problem must be"):
        gentrans.run(gentrans.data_set(1), problem="quadratic")
    with pytest.raises(KeyError):
        p["nope"]
    with pytest.raises(IndexError):
        p[60]


def test_parameters_by_name_number_and_text(tmp_path):
    p = gentrans.data_set(1)
    assert p["LD1"] == p[37] == p["37. LD1"] == 0.06
    assert p["Sn"] == 270e6 and p["TI"] == 2.7
    assert p["LD2"] == math.inf and p[0] == "  DO_22"
    p["LD1"] = 0.066
    p["Tmr"] = "-0,25"
    p["LQ3"] = math.inf
    assert (p.text("LD1"), p["Tmr"], p.text("LQ3")) == ("0,066", -0.25, "  infinity")
    p[37] = 0.1 + 0.2  # any double survives the text
    assert p["LD1"] == 0.1 + 0.2

    path = tmp_path / "gen.txt"
    gentrans.write_parameters(p, str(path))
    back = gentrans.read_parameters(str(path))
    assert back.texts[37] == "0,3" and back["Tmr"] == -0.25 and back.text("LD2") == "  infinity"
    assert pickle.loads(pickle.dumps(p)) == p
    with pytest.raises(gentrans.ParameterFileError, match="^Cannot open file "):
        gentrans.read_parameters(str(tmp_path / "missing.txt"))


def test_arrays_view_the_table_and_keep_it_alive():
    result = gentrans.run(gentrans.data_set(1), duration=0.1)
    table = result.to_numpy()
    field = result["If"]
    assert np.shares_memory(table, field) and np.shares_memory(table, result.time)
    assert field.base is result and not field.flags.writeable
    assert np.array_equal(field, table[:, 2])
    del result
    assert field[-1] == table[-1, 2]  # still valid without the Result
    frame = gentrans.run(gentrans.data_set(1), duration=0.1).to_pandas()
    assert list(frame.columns) == list(gentrans.RESULT_COLUMNS) and len(frame) == 101


def test_help_reads_well():
    for function in (gentrans.run, gentrans.sweep, gentrans.study, gentrans.data_set, gentrans.read_parameters):
        assert "Parameters\n" in function.__doc__ or "Parameters\n" in (function.__doc__ or "")
    assert "Raises" in gentrans.run.__doc__


def test_other_threads_go_on_while_a_run_computes():
    import sys
    import threading
    import time

    running = [False]

    def work():
        running[0] = True
        gentrans.run(gentrans.data_set(1), problem="nonlinear", duration=40, dt=0.2e-3)
        running[0] = False

    # Counts the milliseconds in which this thread ran while the worker was inside the run. A run
    # that held the lock throughout would leave it a switch interval at the run's start and end
    # only, however fast or loaded the machine; a run that lets go leaves it nearly every one.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    try:
        worker = threading.Thread(target=work)
        begun = time.perf_counter()
        worker.start()
        milliseconds_seen = set()
        while worker.is_alive():
            if running[0]:
                milliseconds_seen.add(int((time.perf_counter() - begun) * 1000))
        worker.join()
        elapsed_ms = (time.perf_counter() - begun) * 1000
    finally:
        sys.setswitchinterval(interval)
    assert len(milliseconds_seen) > max(10, elapsed_ms / 20)
