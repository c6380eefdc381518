"""The guides' examples run with the programs of this build and print what the guides show
(guide_examples.py says how an example is marked and how its output is compared)."""

import os
import pathlib

import guide_examples
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
GUIDES = ["README.md", "docs/user-guide.md", "docs/python.md"]


def environment():
    """gentrans-cli of this build first on the path, the build's module importable, charts headless."""
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([str(pathlib.Path(os.environ["GENTRANS_CLI"]).parent), env.get("PATH", "")])
    env["PYTHONPATH"] = os.pathsep.join(str(pathlib.Path(entry).resolve())
                                        for entry in env.get("PYTHONPATH", "").split(os.pathsep) if entry)
    env["MPLBACKEND"] = "Agg"
    return env


@pytest.mark.parametrize("guide", GUIDES)
def test_the_guide_prints_what_it_shows(guide, tmp_path):
    found, one_script = guide_examples.examples(ROOT / guide)
    if not found:
        pytest.skip(f"{guide} has no runnable example")
    for module in ("pandas", "matplotlib") + (("xarray", "dask.distributed") if one_script else ()):
        pytest.importorskip(module)
    failures = guide_examples.failures_of(ROOT / guide, tmp_path, environment())
    assert not failures, "\n\n".join(failures)


@pytest.mark.parametrize("shown, printed, same", [
    ("a\nb\n", "a\nb\n", True),
    ("a\nb\n", "a\nb  \n", True),                # blanks at a line's end are not compared
    ("a\nb\n", "a\nc\n", False),
    ("a\nb\n", "a\nb\nc\n", False),              # a line more is a difference
    ("a\n...\nd\n", "a\nb\nc\nd\n", True),
    ("a\n...\nd\n", "a\nd\n", True),
    ("a\n...\nd\n", "a\nb\nc\n", False),         # the line after "..." must come
    ("...\nc\n...\n", "a\nb\nc\nd\n", True),
    ("...\nc\n...\n", "a\nb\nd\n", False),
    ("a\n...\nb\n...\nb\n", "a\nb\n", False),    # a printed line serves one shown line only
    ("  ...\n  z = 1\n", "x\n  z = 1\n", True),  # indented as the lines it stands for
])
def test_output_is_judged_line_by_line_with_gaps_only_where_shown(shown, printed, same):
    assert guide_examples.matches(shown, printed) is same
