"""The Python guide's blocks run as written, one after the other, as in a notebook."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python.md"


def blocks():
    return re.findall(r"```python\n(.*?)```", GUIDE.read_text(), flags=re.S)


def test_every_block_of_the_guide_runs(tmp_path, monkeypatch):
    pytest.importorskip("matplotlib").use("Agg")
    pytest.importorskip("xarray")
    monkeypatch.chdir(tmp_path)
    namespace = {"__name__": "__main__"}
    for number, code in enumerate(blocks(), start=1):
        try:
            exec(compile(code, f"{GUIDE.name} block {number}", "exec"), namespace)
        except Exception as error:
            pytest.fail(f"block {number} of {GUIDE.name} fails: {type(error).__name__}: {error}\n{code}")
    assert (tmp_path / "tornado.png").exists() and (tmp_path / "measured.csv").exists()


def test_dask_blocks_keep_the_cluster_under_the_main_guard_and_end_as_a_script(tmp_path):
    dask_blocks = [code for code in blocks() if "LocalCluster" in code]
    assert dask_blocks
    for code in dask_blocks:
        assert 'if __name__ == "__main__":' in code
    script = tmp_path / "cluster.py"
    script.write_text("import gentrans\n" + dask_blocks[0] + "\n    print(len(table), len(r))\n")
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, cwd=tmp_path, timeout=240,
                          env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["1000", "1001"]
