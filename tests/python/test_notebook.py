"""Results as numpy, pandas and xarray objects; what notebooks display and draw."""

import copy
import pickle
import re
from html.parser import HTMLParser

import numpy as np
import pytest

import gentrans
from conftest import bits

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")


@pytest.fixture(scope="module")
def run():
    return gentrans.run(gentrans.data_set(1), problem="nonlinear", duration=1.2)


def test_a_result_is_a_table_of_named_columns(run):
    table = np.asarray(run)
    assert table.shape == (len(run), 20) and np.shares_memory(table, run.to_numpy())
    assert np.array_equal(np.max(run, axis=0), table.max(axis=0))
    assert list(run) == list(gentrans.RESULT_COLUMNS) == list(run.keys())
    assert "delta" in run and "nope" not in run and 3 not in run
    assert dict(run.items())["If"] is not None
    assert np.asarray(run, dtype=np.float32).dtype == np.float32


def test_pickle_and_deepcopy_keep_every_bit_and_the_options(run):
    for twin in (pickle.loads(pickle.dumps(run)), copy.deepcopy(run), copy.copy(run)):
        assert np.array_equal(bits(np.asarray(twin)), bits(np.asarray(run)))
        assert twin.options == run.options and twin.change is None
        assert not np.shares_memory(np.asarray(twin), np.asarray(run))
    swept = gentrans.sweep(gentrans.data_set(1), "LD1", duration=0.05)
    assert [r.change for r in pickle.loads(pickle.dumps(swept))] == [-25.0, 0.0, 25.0]


def test_pandas_frames_with_step_times_units_and_a_writable_copy(run):
    assert run.time[1000] != 1.0  # the engine accumulates its time: rounding in the last bits
    frame = run.to_pandas(index="time")
    assert frame.loc[1.0, "delta"] == run["delta"][1000] == run.at(1.0, "delta")
    assert list(frame.columns) == list(gentrans.RESULT_COLUMNS[1:]) and frame.index.name == "time"
    assert frame.attrs["units"]["w"] == "rad/s" and frame.attrs["options"]["problem"] == "nonlinear"
    view = run.to_pandas()
    assert np.shares_memory(view.to_numpy(), run.to_numpy())
    writable = run.to_pandas(copy=True)
    writable.loc[0, "If"] = 5.0
    assert run["If"][0] == 0.0
    assert run.at(0.0005 * 2) == dict(zip(run.columns, np.asarray(run)[1].tolist()))
    with pytest.raises(KeyError, match=r"no row at t = 7 s: the run has rows from 0 to 1\.2 s"):
        run.at(7)
    with pytest.raises(KeyError, match="nearest rows"):
        run.at(0.0004)  # between two steps


def test_the_time_coordinates_end_where_the_time_column_does():
    pytest.importorskip("xarray")
    # 1.9995 s of dt = 1 ms are 1999 steps of 1.0002501 ms, not 1999 steps of 1 ms.
    r = gentrans.run(gentrans.data_set(1), duration=1.9995)
    for index in (r.to_pandas(index="time").index.to_numpy(), r.to_xarray()["time"].values):
        assert np.array_equal(bits(index), bits(r.time)) and index[-1] == pytest.approx(1.9995, rel=1e-13)
    assert r.at(1.9995, "delta") == r["delta"][-1] and r.at(r.time[1000], "delta") == r["delta"][1000]
    swept = gentrans.sweep(gentrans.data_set(1), "J", duration=0.0105)
    assert np.array_equal(bits(swept.to_xarray()["time"].values), bits(swept[0].time))


def test_selected_columns_and_parameters_by_name():
    r = gentrans.run(gentrans.data_set(1), duration=0.01)
    both = r[["If", "w"]]
    assert both.shape == (11, 2) and np.array_equal(both[:, 1], r["w"]) and np.array_equal(r[("If", 9)], both)
    with pytest.raises(KeyError, match="'nope'"):
        r[["If", "nope"]]
    p = gentrans.data_set(1)
    assert list(p) == p.keys() and all(name in p for name in p)


def test_a_run_and_many_runs_go_to_netcdf_and_back(tmp_path):
    xarray = pytest.importorskip("xarray")
    engines = xarray.backends.list_engines()
    if not ({"netcdf4", "scipy", "h5netcdf"} & set(engines)):
        pytest.skip("no netCDF backend is installed")
    r = gentrans.run(gentrans.data_set(2), mode="grid", transformer=True, events=[(1, "us=0"), "1.1:us=1"],
                     duration=1.2)
    runs = gentrans.sweep(gentrans.data_set(1), "J", duration=0.05)
    for name, data in (("run.nc", r.to_xarray()), ("runs.nc", runs.to_xarray())):
        data.to_netcdf(tmp_path / name)
        with xarray.open_dataset(tmp_path / name) as back:
            assert np.array_equal(bits(back["delta"].values), bits(data["delta"].values))
            assert np.array_equal(bits(back["time"].values), bits(data["time"].values))
            assert back.attrs == data.attrs
    attrs = r.to_xarray().attrs
    assert attrs["operating_mode"] == "grid" and "mode" not in attrs and attrs["transformer"] == 1
    assert attrs["events"] == "1.0:us=0; 1.1:us=1"


def test_xarray_of_a_run_and_of_many_runs(run):
    pytest.importorskip("xarray")
    one = run.to_xarray()
    assert one.sizes["time"] == len(run) and "time" not in one.data_vars and len(one.data_vars) == 19
    assert one["delta"].sel(time=1.0).item() == run["delta"][1000]
    assert one["w"].attrs["units"] == "rad/s" and one.attrs["problem"] == "nonlinear"
    assert np.shares_memory(one["If"].values, run.to_numpy())

    table, runs = gentrans.study(gentrans.data_set(1), {"LD1": [0.05, 0.06], "Tw2": [0.2, 0]}, keep_results=True,
                                 duration=0.1)
    many = runs.to_xarray()
    assert many["If"].dims == ("run", "time") and many.sizes["run"] == 4
    assert list(many["LD1"].values) == list(table["LD1"]) and list(many["failed"].values) == list(table["failed"])
    assert np.array_equal(bits(many["If"].values[2]), bits(runs[2]["If"]))
    assert np.isnan(many["If"].values[1]).all()  # Tw2 = 0 fails
    swept = gentrans.sweep(gentrans.data_set(1), "J", band=0.1, duration=0.05).to_xarray()
    assert list(swept["change"].values) == [-10.0, 0.0, 10.0]


class _Tables(HTMLParser):
    def __init__(self):
        super().__init__()
        self.cells, self.unstable_rows = [], 0

    def handle_starttag(self, tag, attrs):
        if tag == "tr" and ("class", "unstable") in attrs:
            self.unstable_rows += 1

    def handle_data(self, data):
        self.cells.append(data.strip())


def parsed(html):
    parser = _Tables()
    parser.feed(html)
    return parser


def test_rich_display_of_tables_results_and_analyses(run):
    p = gentrans.data_set(2)
    assert "37. LD1" in parsed(p._repr_html_()).cells
    shown = parsed(run._repr_html_())
    assert "delta" in shown.cells and "rad/s" in shown.cells
    machine = parsed(gentrans.machine_parameters(p)._repr_html_())
    assert "X'd" in machine.cells
    point = gentrans.operating_point(p)
    assert "field voltage" in parsed(point._repr_html_()).cells and point["P"] == gentrans._core.operating_point(p)["P"]
    modes = gentrans.modes(p)
    shown = parsed(modes._repr_html_())
    assert shown.unstable_rows == int(modes.unstable().sum())
    assert any("electromechanical" in cell for cell in shown.cells)
    fake = gentrans._display.Modes(dict(modes, eigenvalues=modes["eigenvalues"] + 1000))
    assert parsed(fake._repr_html_()).unstable_rows == len(modes["eigenvalues"])
    _, runs = gentrans.study(p, {"LD1": [0.05]}, keep_results=True, duration=0.01)
    assert "1 runs, 0 failed" in runs._repr_html_()
    for as_pandas in (True, False):
        table = gentrans.study(gentrans.data_set(1), {"Tw2": [0.2, 0, 0.1]}, metrics={"one": lambda r: 1.0},
                               duration=0.1, as_pandas=as_pandas)
        summary = gentrans.summary(table)
        shown = parsed(summary._repr_html_())
        assert (summary.runs, summary.failed, summary.varied) == (3, 1, ["Tw2"])
        assert ["Tw2", "0", "0.2"] == shown.cells[shown.cells.index("Tw2"):][:3]
        assert "one" in shown.cells and "Invalid floating point operation" in shown.cells


def test_plots_label_their_axes_with_units(run):
    ax = run.plot("If", "w")
    assert ax.get_xlabel() == "time [s]"
    assert ax.get_ylabel() == "If [rel.]" and ax.figure.axes[1].get_ylabel() == "w [rad/s]"
    ax = run.plot("If", "Id")
    assert ax.get_ylabel() == "Id, If [rel.]" and len(ax.get_lines()) == 2
    runs = gentrans.sweep(gentrans.data_set(1), "LD1", duration=0.05)
    ax = runs.plot("delta")
    assert [line.get_label() for line in ax.get_lines()] == [f"delta [rad] (change={c})" for c in ("-25", "0", "25")]
    ax = gentrans.modes(gentrans.data_set(2)).plot()
    assert ax.get_xlabel() == "real part [1/s]"
    with pytest.raises(TypeError, match="name the columns"):
        run.plot()
    matplotlib.pyplot.close("all")


def test_parameters_as_a_mapping():
    p = gentrans.data_set(1)
    assert p.keys()[:4] == ["Name", "Sn", "Pn", "Un"]
    assert len(p.keys()) == len(p.to_dict()) == 51  # the reserved columns have no name
    assert p.to_dict()["LD1"] == 0.06 and dict(p.items()) == p.to_dict() and list(p.values()) == list(p.to_dict().values())
    assert "LD1" in p and "37. LD1" in p and 59 in p and "nope" not in p
    assert re.search(r"\b60 columns\b", p._repr_html_())


class _Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.sections, self.svgs, self.external, self.failures, self.open = [], 0, [], [], []
        self._in_failure = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "section":
            self.sections.append(attrs["id"])
        if tag == "svg":
            self.svgs += 1
        for name in ("src", "href"):
            if name in attrs and not attrs[name].startswith("#"):
                self.external.append(attrs[name])
        self._in_failure = attrs.get("class") == "failure"

    def handle_data(self, data):
        if self._in_failure and data.strip():
            self.failures.append(data.strip())
            self._in_failure = False


def test_the_report_is_one_page_with_every_section(tmp_path):
    pytest.importorskip("jinja2")
    p = gentrans.data_set(2)
    measured = tmp_path / "measured.csv"
    gentrans.run(p, problem="nonlinear", duration=1).to_pandas()[["time", "If", "w"]].to_csv(measured, index=False)
    path = gentrans.report(p, tmp_path / "report.html", compare=measured, problem="nonlinear", duration=1.5)
    page = _Page()
    page.feed(path.read_text())
    assert page.sections == ["options", "parameters", "standard-parameters", "operating-point", "modes", "run",
                             "comparison", "provenance"]
    assert page.svgs == 2 and page.external == [] and page.failures == []  # modes and the run, inline
    text = path.read_text()
    assert f"<td>{gentrans.__version__}</td>" in text and "compare=" in text and "X&#x27;d</td>" in text
    # What cannot be computed shows its message; the page is written all the same.
    q = gentrans.data_set(1)
    q["Tw2"] = 0
    page = _Page()
    page.feed(gentrans.report(q, tmp_path / "failing.html", duration=0.5).read_text())
    assert "The run failed: Invalid floating point operation (in the step to t = 0.001 s; the rows up to it are drawn)" \
        in page.failures
    assert not list(tmp_path.glob("*.part"))
    # The scenario is the run's: with events the power system does not fail at 4 s.
    events = ["1:us=0.2", "1.1:us=1"]
    text = gentrans.report(p, tmp_path / "events.html", duration=1.5, events=events).read_text()
    assert "The generator in the power system, from zero currents." in text and "fails at 4 s" not in text
    assert all(f"<td>{event}</td>" in text for event in events)
    assert "which fails at 4 s" in gentrans.report(p, tmp_path / "plain.html", duration=0.2).read_text()
    matplotlib.pyplot.close("all")
