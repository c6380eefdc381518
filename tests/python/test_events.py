import io
import math
import re

import numpy as np
import pytest

import gentrans
from conftest import bits, interrupted

FAULT = ["--dataset", "2", "--duration", "4"]
NONLINEAR = ["--problem", "nonlinear", "--dataset", "2", "--dt", "0.2", "--duration", "3"]


def cli_table(cli, tmp_path, *options):
    path = tmp_path / "run.csv"
    status, _, err = cli(*options, "--csv", str(path))
    assert status == 0, err
    return np.loadtxt(io.StringIO(path.read_text().partition("\n")[2]), delimiter=",", ndmin=2, converters=float)


def fault_run(duration, **options):
    return gentrans.run(gentrans.data_set(2), duration=4, events=[(2.0, "us=0"), (2.0 + duration, "us=1")],
                        **options)


@pytest.mark.parametrize("events", [["2:us=0", "2.15:us=1"], [(2, "us=0"), (2.15, "us=1")]])
def test_events_give_the_batch_runners_bits(cli, tmp_path, events):
    expected = cli_table(cli, tmp_path, *NONLINEAR, "--event", "2:us=0", "--event", "2.15:us=1")
    r = gentrans.run(gentrans.data_set(2), problem="nonlinear", dt=0.2e-3, duration=3, events=events)
    np.testing.assert_array_equal(bits(r.to_numpy()), bits(expected))


def test_the_collapse_as_an_event_is_the_default_run():
    default = gentrans.run(gentrans.data_set(1), duration=4.5)
    collapse = gentrans.run(gentrans.data_set(1), duration=4.5, events=["4:us=0"])
    np.testing.assert_array_equal(bits(collapse.to_numpy()), bits(default.to_numpy()))
    assert default.pole_slip_time is None


def test_a_short_fault_keeps_in_step_and_a_long_one_slips(cli):
    assert math.isnan(fault_run(0.1).pole_slip_time)
    slipping = fault_run(0.4)
    assert 2.3 < slipping.pole_slip_time < 4
    _, out, _ = cli(*FAULT, "--event", "2:us=0", "--event", "2.4:us=1")
    assert f"pole slip at t = {slipping.pole_slip_time!r} s" in out


@pytest.mark.parametrize("events, message", [
    (["0.5:us=x"], "Event '0.5:us=x': 'x' is not a voltage factor"),
    ([(-1, "us=0")], "Event '-1.0:us=0': the time -1.0 s is negative"),
    (["0.5:us=0", "0.3:us=1"], "Event '0.3:us=1' comes after the event '0.5:us=0' in the list but is earlier"),
])
def test_bad_events_raise_value_error_naming_them(events, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        gentrans.run(gentrans.data_set(2), events=events)


def test_critical_clearing_time_is_bracketed_by_runs_that_keep_in_step_and_slip():
    cct = gentrans.critical_clearing_time(gentrans.data_set(2), start=2, accuracy=0.01, threads=2)
    assert cct.outcome == "found"
    assert 0 < cct.unstable - cct.stable <= 0.01
    assert cct.value == cct.stable
    # The text to the accuracy's two decimals, rounded outwards; the numbers are the trials in full.
    shown = re.fullmatch(r"critical clearing time: (\d+\.\d\d) s \(stable at (\d+\.\d\d) s, unstable at (\d+\.\d\d) s\)",
                         str(cct))
    assert shown, str(cct)
    assert float(shown[1]) == float(shown[2]) <= cct.stable and float(shown[3]) >= cct.unstable
    assert cct.stable_again is None and cct.failed_runs == 0
    again = [gentrans.run(gentrans.data_set(2), duration=cct.run_duration, events=[(2, "us=0"), (2 + d, "us=1")])
             for d in (cct.stable, cct.unstable)]
    assert math.isnan(again[0].pole_slip_time)
    assert not math.isnan(again[1].pole_slip_time)
    above = gentrans.critical_clearing_time(gentrans.data_set(2), start=2, longest=0.05)
    assert above.outcome == "above" and above.stable == 0.05 and math.isnan(above.value)
    # Threads and lanes change only the speed; more threads than cores are capped, not started.
    for threads, lanes in ((1, 1), (1, 4), (10**6, 0)):
        spread = gentrans.critical_clearing_time(gentrans.data_set(2), start=2, accuracy=0.01, threads=threads,
                                                 lanes=lanes)
        assert (spread.stable, spread.unstable, spread.runs, str(spread)) == (cct.stable, cct.unstable, cct.runs,
                                                                            str(cct))
    with pytest.raises(ValueError, match="^The number of lanes must be 1, 2 or 4"):
        gentrans.critical_clearing_time(gentrans.data_set(2), start=2, lanes=3)
    with pytest.raises(ValueError, match=r"^The number of threads must be at least 1 \(or 0 for one per core\), not -1"):
        gentrans.critical_clearing_time(gentrans.data_set(2), start=2, threads=-1)


def test_ctrl_c_ends_a_long_clearing_time_search():
    # One trial at a time, each 903 s of the saturated machine at 0.2 ms: minutes uncancelled.
    long_search = dict(start=2, horizon=900, accuracy=1e-9, problem="nonlinear", dt=0.2e-3, threads=1, lanes=1)
    assert interrupted(lambda: gentrans.critical_clearing_time(gentrans.data_set(2), **long_search)) < 10
    # Nothing is left behind: the next search gives its usual answer.
    assert gentrans.critical_clearing_time(gentrans.data_set(2), start=2, longest=0.05).outcome == "above"


def test_a_study_carries_the_events():
    base = gentrans.data_set(2)
    table = gentrans.study(base, {"Tmr": [-0.5, -0.9]}, duration=3, events=["1:us=0", "1.2:us=1"], as_pandas=True)
    assert len(table) == 2


def test_a_study_varies_the_numbers_of_the_events_as_single_runs_and_the_batch_runner_do(cli):
    base = gentrans.data_set(2)
    events = ["1:us=0.2", "1.1:us=1"]
    table, runs = gentrans.study(base, {"J": [5500, 6100], "fault.duration": [0.1, 0.3], "event1.value": [0, 0.2]},
                                 events=events, duration=2, keep_results=True)
    assert list(table.columns[:3]) == ["J", "fault.duration", "event1.value"] and len(table) == 8
    last = base.copy()
    last["J"] = 6100
    alone = gentrans.run(last, duration=2, events=["1:us=0.2", (1.3, "us=1")])
    assert np.array_equal(bits(runs[7].to_numpy()), bits(alone.to_numpy()))
    assert runs[7].pole_slip_time is not None and table["failed"].sum() == 0
    status, out, err = cli("--dataset", "2", "--duration", "2", "--event", events[0], "--event", events[1],
                           "--vary", "fault.duration=0.1:0.3:3", "--csv", "-")
    assert status == 0, err
    by_cli = [float(line.split(",")[2]) for line in out.splitlines()[1:]]  # the first metric
    alone = gentrans.study(base, {"fault.duration": gentrans.grid(0.1, 0.3, 3)}, events=events, duration=2)
    assert by_cli == list(alone[gentrans.METRIC_NAMES[0]])


def test_a_comparison_runs_with_the_runs_events(cli, tmp_path):
    fault = ["1:us=0.2", "1.1:us=1"]
    path = tmp_path / "fault.csv"
    status, _, err = cli("--dataset", "2", "--start", "steady", "--duration", "1.5", "--event", fault[0], "--event",
                         fault[1], "--csv", str(path))
    assert status == 0, err
    same = gentrans.run(gentrans.data_set(2), start="steady", duration=1.5, events=fault).compare(path)
    assert same["delta"]["rmse"] == 0 and same["If"]["largest"] == 0
    without = gentrans.run(gentrans.data_set(2), start="steady", duration=1.5).compare(path)
    assert without["delta"]["rmse"] > 1e-3


def test_a_transformer_of_no_reactance_changes_no_bit_and_one_moves_the_terminal_voltage():
    base = gentrans.data_set(2)
    base["Ug_zad_r [-]"] = 0.9  # room for the regulator behind the transformer
    plain = gentrans.run(base, duration=1)
    assert bits(gentrans.run(base, duration=1, transformer=True).to_numpy()).tolist() == bits(plain.to_numpy()).tolist()
    base["Xtraf_r [-]"] = 0.12
    assert gentrans.operating_point(base, transformer=True)["U"] != gentrans.operating_point(base)["U"]
    assert bits(gentrans.run(base, duration=1).to_numpy()).tolist() == bits(plain.to_numpy()).tolist()
    assert gentrans.run(base, duration=1, transformer=True)["U"][-1] != plain["U"][-1]
