import numpy as np
import pytest

import gentrans
from gentrans import _core
from conftest import bits

SHORT = dict(problem="nonlinear", duration=0.3)


def expected_metrics(result):
    table = result.to_numpy()
    peaks = table[np.argmax(np.abs(table), axis=0), np.arange(table.shape[1])]
    swing = np.abs(table[:, 10] - table[0, 10])
    return np.concatenate([peaks, table[-1], [swing.max(), table[np.argmax(swing), 0]]])


def test_grid_study_values_and_metrics_match_single_runs():
    base = gentrans.data_set(1)
    table = gentrans.study(base, {"LD1": [0.05, "0,07"], "J": gentrans.percent(-10, 10, 3)},
                           metrics={"first_delta": lambda r: r["delta"][100]}, **SHORT)
    assert list(table["LD1"]) == [0.05] * 3 + [0.07] * 3
    assert list(table["J"]) == [(x * 0.01 + 1) * 6100 for x in (-10, 0, 10)] * 2
    assert list(table.columns[:4]) == ["LD1", "J", "peak_time", "peak_Id"]
    assert list(table.columns[-5:]) == ["failed", "message", "failed_at", "last_row", "first_delta"]
    for i, row in table.iterrows():
        p = base.copy()
        p["LD1"], p["J"] = row["LD1"], row["J"]
        single = gentrans.run(p, **SHORT)
        got = row[list(gentrans.METRIC_NAMES)].to_numpy(dtype=float)
        assert np.array_equal(bits(got), bits(expected_metrics(single)))
        assert row["first_delta"] == single["delta"][100]
        assert not row["failed"] and row["message"] is None


def test_failed_runs_are_recorded_and_the_study_goes_on():
    table = gentrans.study(gentrans.data_set(1), {"Tw2": [0.2, 0, 0.1]}, metrics=[lambda r: 1.0], **SHORT)
    assert list(table["failed"]) == [False, True, False]
    p = gentrans.data_set(1)
    p["Tw2"] = 0
    with pytest.raises(gentrans.CalculationError) as raised:
        gentrans.run(p, **SHORT)
    assert table["message"][1] == str(raised.value)
    assert np.isnan(table["peak_If"][1]) and np.isnan(table["<lambda>"][1])
    assert table["<lambda>"][2] == 1.0


def test_seeded_random_study_is_reproducible_and_chunking_changes_nothing():
    vary = {"LD1": gentrans.uniform(0.05, 0.07), "J": gentrans.normal(0, 5, percent=True)}
    first = gentrans.study(gentrans.data_set(1), vary, samples=12, seed=7, **SHORT)
    again = gentrans.study(gentrans.data_set(1), vary, samples=12, seed=7, chunk_size=5, threads=1, **SHORT)
    other = gentrans.study(gentrans.data_set(1), vary, samples=12, seed=8, **SHORT)
    numbers = [c for c in first.columns if c not in ("failed", "message")]
    assert np.array_equal(bits(first[numbers].to_numpy()), bits(again[numbers].to_numpy()))
    assert not np.array_equal(first["LD1"], other["LD1"])
    assert first.attrs["seed"] == 7
    assert ((first["LD1"] >= 0.05) & (first["LD1"] < 0.07)).all()


def test_lanes_and_threads_change_no_bit():
    vary = {"J": gentrans.grid(4000, 8000, 9), "TI": [2.7, 0]}
    alone = gentrans.study(gentrans.data_set(1), vary, lanes=1, threads=1, **SHORT)
    numbers = [c for c in alone.columns if c not in ("failed", "message")]
    assert alone["failed"].sum() == 9
    for lanes in (0, 2, 4):
        wide = gentrans.study(gentrans.data_set(1), vary, lanes=lanes, threads=2, **SHORT)
        assert np.array_equal(bits(wide[numbers].to_numpy()), bits(alone[numbers].to_numpy()))
        assert list(wide["message"]) == list(alone["message"])
    with pytest.raises(ValueError, match="^The number of lanes must be 1, 2 or 4"):
        gentrans.study(gentrans.data_set(1), vary, lanes=3, **SHORT)


def test_numpy_table_and_kept_results():
    table, results = gentrans.study(gentrans.data_set(1), {"LD1": gentrans.grid(0.05, 0.07, 3)},
                                    keep_results=True, as_pandas=False, **SHORT)
    assert isinstance(table, np.ndarray) and table.dtype.names[:2] == ("LD1", "peak_time")
    assert list(table["LD1"]) == [0.05, 0.060000000000000005, 0.07]
    assert [r["delta"][-1] for r in results] == list(table["final_delta"])


def test_ctrl_c_cancels_a_running_chunk():
    calls = []

    def interrupt(finished):
        calls.append(finished)
        raise KeyboardInterrupt

    # Minutes of runs for one core (40 000 of 20 000 steps), so that on any machine the first poll
    # (after 0.1 s) comes long before the end: 4000 runs of 1 s ended before it on 15 cores.
    values = np.full((40000, 1), 0.06)
    with pytest.raises(KeyboardInterrupt):
        _core._run_study(gentrans.data_set(1), [37], values, progress=interrupt, duration=20)
    assert calls and calls[0] < 40000


def test_vary_errors():
    base = gentrans.data_set(1)
    with pytest.raises(ValueError, match="^Parameter 0 cannot be varied for this problem type$"):
        gentrans.study(base, {0: [1.0]}, duration=0.01)
    with pytest.raises(ValueError, match="is not a valid floating point value"):
        gentrans.study(base, {"LD1": ["0.06"]}, duration=0.01)
    with pytest.raises(KeyError):
        gentrans.study(base, {"nope": [1.0]})


def test_batch_runner_study_equals_the_module(cli, tmp_path):
    path = tmp_path / "study.csv"
    status, _, err = cli("--problem", "nonlinear", "--duration", "0.3", "--vary", "LD1=0.05:0.07:3",
                         "--vary", "22=-10%:10%:2", "--csv", str(path))
    assert status == 0, err
    lines = path.read_text().splitlines()
    table = gentrans.study(gentrans.data_set(1), {"LD1": gentrans.grid(0.05, 0.07, 3),
                                                  "Tmr": gentrans.percent(-10, 10, 2)}, **SHORT)
    header = lines[0].split(",")
    assert header == ["run", "LD1", "Tmr", *gentrans.METRIC_NAMES, "failed", "message"]
    rows = [line.split(",") for line in lines[1:]]
    assert len(rows) == 6
    cli_numbers = np.array([[float(x) for x in row[1:-2]] for row in rows])
    ours = table[["LD1", "Tmr", *gentrans.METRIC_NAMES]].to_numpy(dtype=float)
    assert np.array_equal(bits(cli_numbers), bits(ours))


@pytest.mark.parametrize("with_tqdm", [True, False])
def test_progress_bar_counts_every_run(with_tqdm, monkeypatch, capsys):
    if with_tqdm:
        pytest.importorskip("tqdm")
    else:
        import builtins
        real_import = builtins.__import__

        def no_tqdm(name, *args, **kwargs):
            if name.startswith("tqdm"):
                raise ImportError(name)
            return real_import(name, *args, **kwargs)
        monkeypatch.setattr(builtins, "__import__", no_tqdm)
    gentrans.study(gentrans.data_set(1), {"LD1": [0.05, 0.06, 0.07]}, progress=True, chunk_size=2, **SHORT)
    shown = capsys.readouterr().err
    if with_tqdm:
        assert "gentrans study" in shown and "3/3" in shown
    else:
        assert shown.rstrip().endswith("gentrans study: 3/3 runs (100 %), 0 s left")


def _package_imports():
    """Module of gentrans to the package's modules it imports, anywhere in its text; a name taken
    from the package itself (``from . import Error``) is an import of __init__."""
    import ast
    import pathlib

    folder = pathlib.Path(gentrans.__file__).parent
    modules = {path.stem for path in folder.glob("*.py")} | {"_core"}
    graph = {}
    for path in folder.glob("*.py"):
        edges = set()
        for node in ast.walk(ast.parse(path.read_text())):
            if isinstance(node, ast.ImportFrom) and node.level == 1:
                if node.module:
                    edges.add(node.module.split(".")[0])
                else:
                    edges |= {a.name if a.name in modules else "__init__" for a in node.names}
            elif isinstance(node, (ast.Import, ast.ImportFrom)):
                names = [a.name for a in node.names] if isinstance(node, ast.Import) else [node.module or ""]
                if any(n == "gentrans" or n.startswith("gentrans.") for n in names) and path.stem != "__init__":
                    edges.add("__init__")
        graph[path.stem] = edges - {path.stem}
    return graph


def test_the_package_has_no_import_circle():
    graph = _package_imports()
    state = {}

    def visit(module, path):
        if state.get(module) == "open":
            raise AssertionError("import circle: " + " -> ".join(path[path.index(module):] + [module]))
        if state.get(module) == "done":
            return
        state[module] = "open"
        for imported in sorted(graph.get(module, ())):
            visit(imported, path + [module])
        state[module] = "done"

    for module in sorted(graph):
        visit(module, [])


@pytest.mark.parametrize("module", sorted(m for m in _package_imports() if m != "__init__"))
def test_each_module_imports_alone(module):
    import subprocess
    import sys

    done = subprocess.run([sys.executable, "-c", f"import importlib; importlib.import_module('gentrans.{module}')"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
