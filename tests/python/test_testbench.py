import csv
import io
import subprocess
import sys

import numpy as np
import pytest

import gentrans
from conftest import interrupted


def test_short_circuit_test_is_the_batch_runners(cli):
    status, out, err = cli("--short-circuit-test", "--duration", "3")
    assert status == 0, err
    got = gentrans.short_circuit_test(gentrans.data_set(1), duration=3)
    lines = out.splitlines()[1:6]
    for line in lines:
        name, unit, test, exact = line.split()[:4]
        assert got["units"][name] == unit
        assert got["test"][name] == pytest.approx(float(test), rel=1e-5)
        assert got["exact"][name] == pytest.approx(float(exact), rel=1e-5)
    assert len(got["time"]) == len(got["ia"]) == len(got["ac"])
    np.testing.assert_allclose(got["ia"] + got["ib"] + got["ic"], 0.0, atol=1e-12)


def test_ssfr_limits_are_the_standard_parameters(cli, tmp_path):
    p = gentrans.data_set(2)
    f = gentrans.ssfr(p, low=1e-7, high=1e7)
    exact = gentrans.machine_parameters(p)["exact"]
    assert abs(f["Ld"][0]) == pytest.approx(exact["Xd"], rel=1e-5)
    assert abs(f["Ld"][-1]) == pytest.approx(exact["X'''d"], rel=1e-5)
    path = tmp_path / "ssfr.csv"
    status, _, err = cli("--dataset", "2", "--ssfr", "--csv", str(path))
    assert status == 0, err
    rows = list(csv.reader(io.StringIO(path.read_text())))[1:]
    default = gentrans.ssfr(p)
    assert [float(r[0]) for r in rows] == list(default["frequency"])
    np.testing.assert_allclose([float(r[1]) for r in rows], np.abs(default["Ld"]), rtol=1e-14)


def test_fit_gives_the_recording_back_and_leaves_the_table(cli, tmp_path):
    path = tmp_path / "recording.csv"
    status, _, err = cli("--short-circuit-scenario", "--duration", "4.5", "--csv", str(path))
    assert status == 0, err
    p = gentrans.data_set(1)
    p["Rf"] = 0.0013
    fit = gentrans.fit(p, str(path), parameters=["Rf", ("RD1", 0.0002, 0.001)], short_circuit_scenario=True)
    assert fit["names"] == ["Rf", "RD1"]
    assert fit["values"]["Rf"] == pytest.approx(0.001128, rel=1e-6)
    assert fit["values"]["RD1"] == pytest.approx(0.0004046, rel=1e-6)
    assert fit["correlations"].shape == (2, 2)
    assert p["Rf"] == 0.0013
    with pytest.raises(gentrans.CalculationError, match="exclude its start value"):
        gentrans.fit(p, str(path), parameters=[("Rf", 0.002, 0.003)], short_circuit_scenario=True)
    with pytest.raises(gentrans.ReferenceFileError):
        gentrans.fit(p, str(tmp_path / "missing.csv"), parameters=["Rf"])
    alone = gentrans.fit(p, str(path), parameters=["Rf", ("RD1", 0.0002, 0.001)], short_circuit_scenario=True,
                         threads=1, lanes=1)
    assert alone["values"] == fit["values"] and alone["runs"] == fit["runs"]
    ranking = gentrans.sensitivity(p, str(path), short_circuit_scenario=True, threads=2, lanes=2)
    assert ranking == gentrans.sensitivity(p, path, short_circuit_scenario=True, threads=1, lanes=1)  # a Path
    # The recording as a DataFrame, the time a column or the index: the same fit to the bit.
    pandas = pytest.importorskip("pandas")
    frame = pandas.read_csv(path, float_precision="round_trip")
    for recording in (frame, frame.set_index("time")):
        again = gentrans.fit(p, recording, parameters=["Rf", ("RD1", 0.0002, 0.001)], short_circuit_scenario=True)
        assert again["values"] == fit["values"] and again["rmse_after"] == fit["rmse_after"]
    for call in (gentrans.fit, gentrans.sensitivity):
        with pytest.raises(ValueError, match="^The number of lanes must be 1, 2 or 4"):
            call(p, str(path), **({"parameters": ["Rf"]} if call is gentrans.fit else {}), lanes=3)


def test_ctrl_c_ends_a_long_fit_and_ranking(cli, tmp_path):
    # 30 s of the saturated machine at 0.2 ms, one run at a time: each call lasts half a minute.
    path = tmp_path / "recording.csv"
    status, _, err = cli("--short-circuit-scenario", "--problem", "nonlinear", "--dt", "0.2", "--duration", "30",
                         "--csv", str(path))
    assert status == 0, err
    p = gentrans.data_set(1)
    p["Rf"] = 0.0013
    slow = dict(problem="nonlinear", dt=0.2e-3, short_circuit_scenario=True, threads=1, lanes=1)
    assert interrupted(lambda: gentrans.fit(p, str(path), parameters=["Rf", "RD1"], **slow)) < 10
    assert interrupted(lambda: gentrans.sensitivity(p, str(path), **slow)) < 10
    assert p["Rf"] == 0.0013
    # Nothing of the solver reaches the terminal, not even once the interrupted fit has wound down
    # (the interpreter waits for it as it exits).
    script = f"""
import _thread, threading
import gentrans
p = gentrans.data_set(1)
p["Rf"] = 0.0013
threading.Timer(1, _thread.interrupt_main).start()
try:
    gentrans.fit(p, {str(path)!r}, parameters=["Rf", "RD1"], **{slow!r})
except KeyboardInterrupt:
    print("interrupted")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert (done.returncode, done.stdout, done.stderr) == (0, "interrupted\n", "")


def test_fit_ssfr_gives_the_circuit_back_in_a_new_table(cli, tmp_path):
    path = tmp_path / "ssfr.csv"
    status, _, err = cli("--dataset", "2", "--ssfr", "--csv", str(path))
    assert status == 0, err
    truth = gentrans.data_set(2)
    p = gentrans.data_set(2)
    p["Laq"], p["RQ1"], p["LQ2"] = 2.0, 0.005, 0.3
    fit = gentrans.fit_ssfr(p, path, axis="q")
    assert fit["names"] == ["Laq", "LQ1", "RQ1", "LQ2", "RQ2", "LQ3", "RQ3"]
    for name in fit["names"]:
        assert fit["values"][name] == pytest.approx(truth[name], rel=1e-4)
        assert fit["parameters"][name] == fit["values"][name]
    assert fit["order"] == 3 and fit["correlations"].shape == (7, 7)
    assert p["Laq"] == 2.0
    status, out, err = cli("--dataset", "2", "--set", "32=2", "--set", "44=0,005", "--set", "46=0,3",
                           "--fit-ssfr", str(path), "--axis", "q")
    assert status == 0, err
    name, value = out.splitlines()[2].split()[:2]
    assert name == "Laq" and float(value) == pytest.approx(fit["values"]["Laq"], rel=1e-5)
    with pytest.raises(ValueError, match="axis must be 'd' or 'q'"):
        gentrans.fit_ssfr(p, path, axis="x")
    bad = tmp_path / "bad.csv"
    bad.write_text("0.01,2.5,-9\n-1,2,-9\n")
    with pytest.raises(gentrans.ReferenceFileError, match="line 2, column 1: the frequency must be positive"):
        gentrans.fit_ssfr(p, bad)
    bad.write_text("0.01,2.5,-9\n0.1,2,-9\n")
    with pytest.raises(gentrans.CalculationError, match="has 2 frequencies"):
        gentrans.fit_ssfr(p, bad)
