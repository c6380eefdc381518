import csv
import io
import warnings

import numpy as np
import pytest

import gentrans
from conftest import bits


def cli_csv(cli, tmp_path, *options):
    path = tmp_path / "out.csv"
    status, _, err = cli(*options, "--csv", str(path))
    assert status == 0, err
    return list(csv.reader(io.StringIO(path.read_text())))


@pytest.mark.parametrize("options,python", [
    ((), dict(p=1)),
    (("--dataset", "2", "--problem", "nonlinear", "--mode", "separate"),
     dict(p=2, problem="nonlinear", mode="separate")),
], ids=["data-set-1", "data-set-2-nonlinear-separate"])
def test_machine_parameters_are_the_batch_runners(cli, tmp_path, options, python):
    rows = cli_csv(cli, tmp_path, "--machine-parameters", *options)
    assert rows[0] == ["parameter", "unit", "exact", "classical"]
    p = gentrans.data_set(python.pop("p"))
    got = gentrans.machine_parameters(p, **python)
    assert list(got["exact"]) == [r[0] for r in rows[1:]]
    for name, unit, exact, classical in rows[1:]:
        assert got["units"][name] == unit
        assert got["exact"][name] == float(exact), name
        assert got["classical"][name] == float(classical), name


def test_steady_start_stays_flat_until_the_failure_and_is_the_batch_runners(cli, tmp_path):
    p = gentrans.data_set(2)
    point = gentrans.operating_point(p)
    assert point["distance_from_zero_start"] > 0.1
    assert point["largest_scaled_derivative"] < 1e-9
    assert point["U"] == pytest.approx(1.0)

    r = gentrans.run(p, start="steady", duration=4.5)
    table = r.to_numpy()
    assert np.array_equal(bits(table[0]), bits(point["run_start"]))
    before_failure = table[np.searchsorted(r.time, 3.999)]
    for name in ["Id", "If", "Iq", "w", "delta", "Ud", "Uq", "P", "Te"]:
        first = r[name][0]
        assert abs(before_failure[r.columns.index(name)] - first) <= 1e-6 * max(1.0, abs(first)), name

    rows = cli_csv(cli, tmp_path, "--dataset", "2", "--start", "steady", "--duration", "4.5")
    expected = np.array(rows[1:], dtype=float)
    assert np.array_equal(bits(table), bits(expected))


def test_default_start_is_unchanged():
    p = gentrans.data_set(1)
    a = gentrans.run(p, duration=0.5)
    b = gentrans.run(p, duration=0.5, start="zero")
    assert np.array_equal(bits(a.to_numpy()), bits(b.to_numpy()))
    with pytest.raises(ValueError, match="^start must be zero or steady$"):
        gentrans.run(p, start="hot")


def test_no_operating_point_raises_the_programs_message(cli):
    p = gentrans.data_set(1)
    status, _, err = cli("--operating-point")
    assert status == 1
    for call in (gentrans.operating_point, gentrans.modes, lambda p: gentrans.run(p, start="steady")):
        with pytest.raises(gentrans.CalculationError) as caught:
            call(p)
        assert str(caught.value).startswith("No operating point: the torque Tmr = -0.5 lies beyond the pull-out")
        assert str(caught.value) in err
    with pytest.raises(gentrans.CalculationError):
        gentrans.machine_parameters(gentrans.rlc_parameters(U=1, R=1, L=1, C=1), problem="rlc")


def test_modes_hold_the_electromechanical_pair_as_the_batch_runner_finds_them(cli, tmp_path):
    m = gentrans.modes(gentrans.data_set(2))
    em = m["electromechanical"]
    assert em is not None
    lam = m["eigenvalues"][em]
    assert lam.real < 0 and lam.imag > 0
    assert 0.5 < m["frequency"][em] < 5
    assert m["frequency"][em] == pytest.approx(lam.imag / (2 * np.pi))
    assert 0 < m["damping"][em] < 1
    assert m["participation"].shape == (len(m["eigenvalues"]), len(m["states"]))
    assert m["participation"].sum(axis=1) == pytest.approx(1.0)

    rows = cli_csv(cli, tmp_path, "--dataset", "2", "--modes")
    assert rows[0][:2] == ["real", "imaginary"]
    expected = np.array([complex(float(r[0]), float(r[1])) for r in rows[1:]])
    assert np.array_equal(m["eigenvalues"], expected)
    assert [int(r[5]) for r in rows[1:]].index(1) == em
    assert [r[6] for r in rows[1:]] == m["dominant"]


def test_locus_carries_a_failed_points_message():
    p = gentrans.data_set(1)
    points = gentrans.locus(p, "Tmr", [-0.1, -0.5])
    assert [q["value"] for q in points] == [-0.1, -0.5]
    assert points[0]["message"] is None and points[0]["electromechanical"] is not None
    assert points[1]["message"].startswith("No operating point")
    assert len(points[1]["eigenvalues"]) == 0
    assert p.text("Tmr") == "-0,5"  # the caller's table is untouched
    with pytest.raises(KeyError):
        gentrans.locus(p, "nothing", [1.0])


def test_a_run_compared_with_its_own_csv_deviates_nowhere(cli, tmp_path):
    path = tmp_path / "run.csv"
    status, _, err = cli("--duration", "0.5", "--csv", str(path))
    assert status == 0, err
    r = gentrans.run(gentrans.data_set(1), duration=0.5)
    for table in (gentrans.compare(r, str(path)), r.compare(str(path))):
        assert list(table) == list(gentrans.RESULT_COLUMNS[1:])
        for name, d in table.items():
            assert d["points"] == len(r), name
            assert d["rmse"] == 0 and d["largest"] == 0, name


@pytest.mark.parametrize("text,where", [
    ("If,Id\n1,2\n", "line 1"),
    ("time,Ifx\n0,1\n", "line 1, column 2"),
    ("time,If\n0,1\n0.1,x\n", "line 3, column 2"),
    ("time,If\n0,1\n0,2\n", "line 3, column 1"),
], ids=["no-time", "unknown-name", "not-a-number", "time-not-increasing"])
def test_a_bad_csv_raises_the_batch_runners_message(cli, tmp_path, text, where):
    path = tmp_path / "measured.csv"
    path.write_text(text)
    r = gentrans.run(gentrans.data_set(1), duration=0.1)
    with pytest.raises(gentrans.ReferenceFileError) as caught:
        r.compare(str(path))
    message = str(caught.value)
    assert message.startswith(f"{path}, {where}")
    status, _, err = cli("--duration", "0.1", "--compare", str(path))
    assert status == 1 and message in err
    assert path.read_text() == text
    with pytest.raises(gentrans.ReferenceFileError, match="Cannot read file"):
        gentrans.compare(r, str(tmp_path / "missing.csv"))


def test_operating_point_lists_every_equilibrium_and_chooses_the_stable_one(cli):
    p = gentrans.data_set(2)
    p["Tmr"] = 0
    point = gentrans.operating_point(p, problem="nonlinear")
    assert point["stable"] and point["largest_real_part"] < 0
    assert point["states"]["delta"] == pytest.approx(-0.130825, abs=1e-6)
    chosen = [e for e in point["equilibria"] if e["chosen"]]
    assert len(chosen) == 1 and chosen[0]["delta"] == point["states"]["delta"]
    assert any(not e["stable"] and e["largest_real_part"] > 0.019 for e in point["equilibria"])
    status, out, _ = cli("--dataset", "2", "--problem", "nonlinear", "--set", "22=0", "--operating-point")
    assert status == 0 and f"equilibria found: {len(point['equilibria'])}" in out


def test_a_step_too_coarse_warns_and_the_default_run_does_not():
    saturated = gentrans.data_set(2)
    with pytest.warns(gentrans.StepWarning, match="the step 1 ms does not resolve this model") as caught:
        warned = gentrans.run(saturated, problem="nonlinear", duration=0.2)
    assert [w.filename for w in caught] == [__file__]  # the caller's line, not the package's
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        gentrans.run(gentrans.data_set(1), duration=0.2)
        silent = gentrans.run(saturated, problem="nonlinear", duration=0.2, dt=0.5e-3)
    assert len(warned) == 201 and len(silent) == 401
    assert issubclass(gentrans.StepWarning, UserWarning)


def test_a_study_starts_every_run_from_its_own_operating_point():
    p = gentrans.data_set(1)
    table = gentrans.study(p, {"Tmr": gentrans.grid(-0.05, -0.5, 2)}, start="steady", duration=0.5,
                           as_pandas=False)
    q = p.copy()
    q["Tmr"] = -0.05
    single = gentrans.run(q, start="steady", duration=0.5).to_numpy()
    assert table["final_delta"][0] == single[-1, 10]
    assert not table["failed"][0]
    assert table["failed"][1] and table["message"][1].startswith("No operating point: the torque Tmr = -0.5")
