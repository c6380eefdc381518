"""Every mistake a caller can make ends in one clear exception, raised before anything runs."""

import math
import pathlib

import numpy as np
import pytest

import gentrans


def with_value(column, value):
    p = gentrans.data_set(1)
    p[column] = value


def write(path, data):
    path.write_bytes(data)
    return path


def rlc():
    return gentrans.rlc_parameters(U=10, R=4, L=0.5, C=0.01)


# (what the caller does, the exception, a pattern of its message)
MISTAKES = [
    (lambda d: with_value("LD1", "0.065"), ValueError,
     r"^'0\.065' is not a number for 37\. LD1: the decimal separator of a text is the comma \('0,065'\), "
     r"or give the number 0\.065$"),
    (lambda d: with_value("LD1", "fast"), ValueError, r"^'fast' is not a number for 37\. LD1$"),
    (lambda d: with_value("Name", "a\nb"), ValueError, r"cannot hold a line break.*'a\\nb'"),
    (lambda d: with_value("Name", "a\x00b"), ValueError, r"cannot hold a line break"),
    (lambda d: with_value("Name", "a\x7fb"), ValueError,
     r"^Column 0: a parameter text holds no control character, not \\x7F at character 2$"),
    (lambda d: gentrans.Parameters.from_state((["Name"], ["a\nb"], 1)), ValueError,
     r"^Column 0: a parameter text holds no control character, not \\x0A at character 2$"),
    (lambda d: gentrans.read_parameters(write(d / "c.txt", b"n\r\n1\r\nName =\r\nDO\x0b22\r\n")),
     gentrans.ParameterFileError, r"^Line 4, column 3 of .*c\.txt: a parameter text holds no control character"),
    (lambda d: gentrans.rlc_parameters(U="1.5", R=1, L=1, C=1), ValueError, r"comma \('1,5'\)"),
    (lambda d: gentrans.run(rlc(), duration=0.1), ValueError,
     r"^problem='linear' needs the generator's 60 parameters; this table has the 6 of the RLC circuit"),
    (lambda d: gentrans.sweep(rlc(), "R", problem="nonlinear", duration=0.1), ValueError, r"needs the generator's"),
    (lambda d: gentrans.modes(rlc()), ValueError, r"needs the generator's"),
    (lambda d: gentrans.run(gentrans.data_set(1), duration=0), ValueError,
     r"^duration 0 s is shorter than one step of dt = 0\.001 s$"),
    (lambda d: gentrans.run(gentrans.data_set(1), duration=0.0004, dt=0.5e-3), ValueError, r"shorter than one step"),
    (lambda d: gentrans.run(gentrans.data_set(1), durration=1), TypeError,
     r"^run\(\) got an unexpected keyword argument 'durration'; did you mean 'duration'\?"),
    (lambda d: gentrans.run(gentrans.data_set(1), duration="5"), TypeError, r"^run\(\): duration must be a number, not str '5'$"),
    (lambda d: gentrans.run(gentrans.data_set(1), 5), TypeError, r"give the options by keyword"),
    (lambda d: gentrans.run("data set 1"), TypeError, r"^run\(\): parameters must be a gentrans\.Parameters"),
    (lambda d: gentrans.modes(gentrans.data_set(2), dt="fine"), TypeError, r"^modes\(\): dt must be a number"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, durtion=1), TypeError,
     r"^study\(\) got an unexpected keyword argument 'durtion'; did you mean 'duration'\?"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, duration=0), ValueError, r"shorter than one step"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, chunk_size=0), ValueError,
     r"^chunk_size must be at least 1, not 0$"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, chunk_size=-5), ValueError,
     r"^chunk_size must be at least 1, not -5$"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, chunk_size=1.5), TypeError,
     r"^chunk_size must be a whole number of at least 1, not float 1\.5$"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, samples=0), ValueError, r"^samples must be"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": [0.05]}, threads=-1), ValueError, r"^threads must be"),
    (lambda d: gentrans.study(gentrans.data_set(1), {"LD1": ["0.06"]}), ValueError,
     r"^'0\.06' is not a valid floating point value: the decimal separator"),
    (lambda d: gentrans.run(gentrans.data_set(1), duration=0.01).compare("/dev/zero"), gentrans.ReferenceFileError,
     r"^File /dev/zero is larger than 64 MiB$"),
    (lambda d: gentrans.run(gentrans.data_set(1), duration=0.01).compare(write(d / "bad.csv", b"time,If\n0,\xff\n")),
     gentrans.ReferenceFileError, "bad.csv, line 2, column 2: '\ufffd' is not a number$"),
    (lambda d: gentrans.read_parameters(write(d / "bad.txt", b"count\n\xff\n")), gentrans.ParameterFileError,
     "^'\ufffd' is not a valid integer value \\(line 2\\)$"),
    (lambda d: gentrans.read_parameters(42), TypeError, r"os\.PathLike"),
]


@pytest.mark.parametrize("mistake,error,message", MISTAKES, ids=[f"mistake{i}" for i in range(len(MISTAKES))])
def test_each_mistake_raises_one_clear_exception(tmp_path, mistake, error, message):
    with pytest.raises(error, match=message):
        mistake(tmp_path)


def test_what_is_right_stays_accepted(tmp_path):
    p = gentrans.data_set(1)
    p["LD1"] = "0,065"
    p[np.int64(37)] = np.float64(0.066)
    p["Name"] = "  my machine\t2"
    p["LD2"] = math.inf
    assert p[np.int64(37)] == 0.066 and p["Name"] == "  my machine\t2"
    gentrans.write_parameters(p, tmp_path / "p.txt")  # a pathlib.Path
    back = gentrans.read_parameters(pathlib.Path(tmp_path / "p.txt"))
    assert back["LD1"] == 0.066 and back["Name"] == p["Name"] and back.texts[38:] == p.texts[38:]
    r = gentrans.run(p, duration=0.001)  # exactly one step
    assert len(r) == 2 and r[np.int64(10)][1] == r["delta"][1]


def test_a_reference_without_a_common_span_is_refused_naming_both_spans(tmp_path):
    path = tmp_path / "late.csv"
    path.write_text("time,If\n10,1\n11,2\n")
    with pytest.raises(gentrans.ReferenceFileError, match="spans t = 10 to 11 s and the run t = 0 to"):
        gentrans.run(gentrans.data_set(1), duration=0.1).compare(path)


def test_a_failed_run_says_when_and_keeps_the_rows_before():
    p = gentrans.data_set(1)
    p["Tw2"] = 0
    with pytest.raises(gentrans.CalculationError) as raised:
        gentrans.run(p, duration=0.5)
    failure = raised.value
    assert str(failure) == "Invalid floating point operation"
    assert failure.time == 0.001 and failure.last_row == 0
    assert len(failure.partial) == 1 and failure.partial.options["duration"] == 0.5
    table = gentrans.study(gentrans.data_set(1), {"Tw2": [0.2, 0]}, duration=0.5)
    assert list(table["failed_at"].fillna(-1)) == [-1, 0.001] and list(table["last_row"]) == [-1, 0]
    # A failure in preparation has no time.
    q = gentrans.data_set(1)
    q["fn"] = 0
    with pytest.raises(gentrans.CalculationError) as raised:
        gentrans.run(q, duration=0.1)
    assert raised.value.time is None and raised.value.partial is None


def test_a_metric_that_raises_fails_its_row_and_keeps_the_others():
    def fragile(result):
        if result["If"][-1] < 0.5:  # the first run only
            raise ValueError("no such swing")
        return 1.0

    table, runs = gentrans.study(gentrans.data_set(1), {"LD1": [0.04, 0.06, 0.08]}, metrics={"fragile": fragile},
                                 keep_results=True, chunk_size=2, duration=0.3)
    assert list(table["failed"]) == [True, False, False]
    assert table["message"][0] == "metric 'fragile' failed on run 0: ValueError: no such swing"
    assert list(table["fragile"][1:]) == [1.0, 1.0] and math.isnan(table["fragile"][0])
    assert not math.isnan(table["peak_If"][0]) and runs[0] is not None
