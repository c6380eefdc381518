"""A run and its machine analysis as one self-contained HTML page (figures inline as SVG)."""

import datetime
import io
import os
import pathlib
import tempfile

from . import _api, _checks, _core
from ._result import event_text

_TEMPLATE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>gentrans report: {{ title }}</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 60em; color: #222; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; border-bottom: 1px solid #ccc; margin-top: 2em; }
table { border-collapse: collapse; margin: 0.5em 0; font-size: 0.9em; }
td, th { border: 1px solid #ccc; padding: 0.2em 0.6em; text-align: left; }
tr.unstable { color: #b00000; font-weight: bold; }
.failure { color: #b00000; }
figure { margin: 1em 0; } figure svg { max-width: 100%; height: auto; }
</style>
</head>
<body>
<h1>gentrans report: {{ title }}</h1>

<section id="options">
<h2>Options and scenario</h2>
<table><tbody>
{% for key, value in options.items() %}<tr><th>{{ key }}</th><td>{{ value }}</td></tr>
{% endfor %}</tbody></table>
<p>{{ scenario }}</p>
{% if events %}<table><thead><tr><th>events, in time order</th></tr></thead><tbody>
{% for event in events %}<tr><td>{{ event }}</td></tr>
{% endfor %}</tbody></table>{% endif %}
</section>

<section id="parameters">
<h2>Parameters</h2>
<table><thead><tr><th>#</th><th>header</th><th>value</th></tr></thead><tbody>
{% for number, header, text in parameters %}<tr><td>{{ number }}</td><td>{{ header }}</td><td><code>{{ text }}</code></td></tr>
{% endfor %}</tbody></table>
</section>

{% for section in analyses %}
<section id="{{ section.id }}">
<h2>{{ section.title }}</h2>
{% if section.failure %}<p class="failure">{{ section.failure }}</p>{% else %}{{ section.html | safe }}{% endif %}
{% if section.figure %}<figure>{{ section.figure | safe }}</figure>{% endif %}
</section>
{% endfor %}

<section id="run">
<h2>The run</h2>
{% if run_failure %}<p class="failure">{{ run_failure }}</p>{% endif %}
{% if run_summary %}{{ run_summary | safe }}{% endif %}
{% for figure in run_figures %}<figure>{{ figure | safe }}</figure>{% endfor %}
</section>

{% if comparison is not none %}
<section id="comparison">
<h2>Comparison with {{ comparison_file }}</h2>
{% if comparison_failure %}<p class="failure">{{ comparison_failure }}</p>{% else %}
<table><thead><tr><th>variable</th><th>points</th><th>RMSE</th><th>largest deviation</th><th>at (s)</th></tr></thead><tbody>
{% for name, d in comparison.items() %}<tr><td>{{ name }}</td><td>{{ d.points }}</td><td>{{ "%.6g" % d.rmse }}</td><td>{{ "%.6g" % d.largest }}</td><td>{{ "%.6g" % d.largest_at }}</td></tr>
{% endfor %}</tbody></table>{% endif %}
</section>
{% endif %}

<section id="provenance">
<h2>Provenance</h2>
<table><tbody>
<tr><th>gentrans</th><td>{{ version }}</td></tr>
<tr><th>made</th><td>{{ made }}</td></tr>
<tr><th>call</th><td><code>{{ call }}</code></td></tr>
</tbody></table>
</section>
</body>
</html>
"""


def _svg(figure):
    import matplotlib.pyplot as plt

    buffer = io.StringIO()
    figure.savefig(buffer, format="svg", bbox_inches="tight")
    plt.close(figure)
    text = buffer.getvalue()
    return text[text.index("<svg"):]


def _run_figures(result, columns):
    import matplotlib.pyplot as plt

    unit = result.units
    figure, axes = plt.subplots(len(columns), 1, figsize=(8, 1.9 * len(columns)), sharex=True, squeeze=False)
    for ax, name in zip(axes[:, 0], columns):
        ax.plot(result.time, result[name], linewidth=1)
        ax.set_ylabel(f"{name} [{unit[name]}]" if unit[name] else name)
        ax.grid(alpha=0.3)
    axes[-1, 0].set_xlabel("time [s]")
    figure.tight_layout()
    return [_svg(figure)]


def _analysis_keywords(function, options):
    names = {p[0] for p in _checks.parameters_of(function)}
    return {key: value for key, value in options.items() if key in names}


def _section(id, title, compute, figure=None):
    try:
        answer = compute()
    except _core.Error as error:
        return {"id": id, "title": title, "failure": str(error)}
    return {"id": id, "title": title, "html": answer._repr_html_(), "figure": figure(answer) if figure else None}


def _scenario(options, generator, with_events):
    """What the run simulates, in the batch runner's report's words: the power system fails at
    4 s only when no event replaces that collapse."""
    if not generator:
        return "The RLC circuit from its initial charge and current."
    text = ("The generator in separate work" if options.get("mode") == "separate"
            else "The generator in the power system" if with_events
            else "The generator in the power system, which fails at 4 s")
    if options.get("transformer"):
        text += " through its transformer"
    return text + (", from the operating point." if options.get("start") == "steady" else ", from zero currents.")


def report(parameters, path, *, compare=None, columns=None, title=None, **options):
    """Writes one self-contained HTML page on a run: the options and scenario, the parameters,
    the standard parameters, the operating point and the modes (generator problems), charts of
    the run, the comparison with `compare` (a CSV of measured curves) if given, and provenance
    (gentrans version, date, this call). Figures are inline SVG drawn with matplotlib; the page
    is rendered with Jinja2 and needs nothing else to open.

    A part that cannot be computed (no operating point, a failed run) shows its message; the
    page is written all the same. The file is replaced only once it is complete.

    Parameters
    ----------
    parameters : Parameters
    path : str or os.PathLike
    compare : str or os.PathLike, optional
    columns : sequence of str, optional
        The result columns drawn, one chart each; by default If, Id, w, delta, U and P (the
        charge and the current for the RLC circuit).
    title : str, optional
        By default the generator's name (column 0) or "RLC circuit".
    problem, duration, dt, method, mode, dq_same, start
        The options of :func:`run`.

    Returns
    -------
    pathlib.Path
        The page written.
    """
    import jinja2

    path = pathlib.Path(os.fspath(path))
    _checks.check_run_options(options, parameters)
    run_options = _checks.options_of_call(_core.run, options)
    problem = run_options.get("problem", "linear")
    generator = problem != "rlc"
    if columns is None:
        columns = ("If", "Id", "w", "delta", "U", "P") if generator else ("Id", "If")
    call = "gentrans.report(p, " + ", ".join(
        [repr(str(path))] + ([f"compare={os.fspath(compare)!r}"] if compare is not None else [])
        + [f"{key}={value!r}" for key, value in options.items()]) + ")"

    analyses = []
    if generator:
        analyses.append(_section("standard-parameters", "Standard parameters", lambda: _api.machine_parameters(
            parameters, **_analysis_keywords(_core.machine_parameters, run_options))))
        analyses.append(_section("operating-point", "Operating point", lambda: _api.operating_point(
            parameters, **_analysis_keywords(_core.operating_point, run_options))))
        analyses.append(_section("modes", "Modes", lambda: _api.modes(
            parameters, **_analysis_keywords(_core.modes, run_options)),
            lambda modes: _svg(modes.plot().figure)))

    result, run_failure = None, None
    try:
        result = _api.run(parameters, **options)
    except _core.CalculationError as error:
        run_failure = f"The run failed: {error}"
        if error.time is not None:
            run_failure += f" (in the step to t = {error.time:g} s; the rows up to it are drawn)"
            result = error.partial
    shown = result if result is not None and len(result) > 1 else None
    comparison, comparison_failure = None, None
    if compare is not None:
        comparison = {}
        if shown is None:
            comparison_failure = "No run to compare."
        else:
            try:
                comparison = shown.compare(compare)
            except _core.Error as error:
                comparison_failure = str(error)

    events = [event_text(event) for event in run_options.get("events") or ()]
    name = parameters.text(0).strip() if generator else "RLC circuit"
    page = jinja2.Environment(autoescape=True).from_string(_TEMPLATE).render(
        title=title or name or "generator",
        options=run_options,
        scenario=_scenario(run_options, generator, bool(events)),
        events=events,
        parameters=[(c, h, t) for c, (h, t) in enumerate(zip(parameters.headers, parameters.texts))],
        analyses=analyses,
        run_failure=run_failure,
        run_summary=shown._repr_html_() if shown is not None else None,
        run_figures=_run_figures(shown, [c for c in columns]) if shown is not None else [],
        comparison=comparison,
        comparison_file=os.fspath(compare) if compare is not None else None,
        comparison_failure=comparison_failure,
        version=getattr(_core, "__version__", "unknown"),
        made=datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S UTC"),
        call=call,
    )
    folder = path.parent if str(path.parent) else pathlib.Path(".")
    handle, temporary = tempfile.mkstemp(prefix=path.name + ".", suffix=".part", dir=folder)
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as file:
            file.write(page)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    return path

