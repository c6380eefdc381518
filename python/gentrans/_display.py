"""The analysis answers: the dicts they always were, that also show themselves as tables in a
notebook and draw themselves."""

import html

import numpy as np


def _cell(value):
    if isinstance(value, float):
        return f"{value:.6g}"
    if isinstance(value, complex):
        return f"{value.real:.6g} {'+' if value.imag >= 0 else '-'} {abs(value.imag):.6g}j"
    return html.escape(str(value))


def html_table(headers, rows, marks=None):
    """An HTML table; `marks` gives a row's class (e.g. "unstable") or None."""
    head = "".join(f"<th>{html.escape(h)}</th>" for h in headers)
    body = []
    for i, row in enumerate(rows):
        mark = marks[i] if marks else None
        style = ' class="unstable" style="color:#b00000;font-weight:bold"' if mark == "unstable" else ""
        body.append(f"<tr{style}>" + "".join(f"<td>{_cell(v)}</td>" for v in row) + "</tr>")
    return f"<table><thead><tr>{head}</tr></thead><tbody>{''.join(body)}</tbody></table>"


def _names(names):
    return names if isinstance(names, str) else ", ".join(names)


class MachineParameters(dict):
    """The answer of :func:`gentrans.machine_parameters`: ``exact``, ``classical``, ``units``."""

    def rows(self):
        return [(name, self["units"].get(name, ""), self["exact"][name], self["classical"].get(name, float("nan")))
                for name in self["exact"]]

    def _repr_html_(self):
        return ("<div><b>Standard parameters</b>"
                + html_table(("parameter", "unit", "exact", "classical"), self.rows()) + "</div>")


class OperatingPoint(dict):
    """The answer of :func:`gentrans.operating_point`."""

    SCALARS = (("field_voltage", "field voltage", "rel."), ("P", "active power P", "rel."),
               ("Q", "reactive power Q", "rel."), ("U", "terminal voltage U", "rel."),
               ("distance_from_zero_start", "distance from the zero start", "rel."),
               ("iterations", "Newton iterations", ""), ("largest_scaled_derivative", "largest scaled derivative", ""))

    def rows(self):
        rows = [(label, unit, self[key]) for key, label, unit in self.SCALARS if key in self]
        rows += [(f"state {name}", "", value) for name, value in self.get("states", {}).items()]
        return rows

    def _repr_html_(self):
        return "<div><b>Operating point</b>" + html_table(("quantity", "unit", "value"), self.rows()) + "</div>"


class Modes(dict):
    """The answer of :func:`gentrans.modes` (or one point of :func:`gentrans.locus`)."""

    def unstable(self):
        """Whether each mode grows (real part of its eigenvalue > 0)."""
        return np.asarray(self["eigenvalues"]).real > 0

    def rows(self):
        rows = []
        em = self.get("electromechanical")
        for i, eigenvalue in enumerate(self["eigenvalues"]):
            kind = "electromechanical" if i == em else ""
            if eigenvalue.real > 0:
                kind = (kind + ", " if kind else "") + "UNSTABLE"
            rows.append((i, complex(eigenvalue), float(self["frequency"][i]), float(self["damping"][i]),
                         float(self["time_constant"][i]), _names(self["dominant"][i]), kind))
        return rows

    def _repr_html_(self):
        head = "<b>Modes</b>"
        if "value" in self:
            head += f" at {html.escape(str(self['value']))}"
        if self.get("message"):
            head += f": {html.escape(self['message'])}"
        unstable = self.unstable()
        if unstable.any():
            head += f' <span style="color:#b00000">({int(unstable.sum())} unstable)</span>'
        marks = ["unstable" if u else None for u in unstable]
        table = html_table(("#", "eigenvalue [1/s]", "frequency [Hz]", "damping", "time constant [s]", "dominant",
                            ""), self.rows(), marks)
        return f"<div>{head}{table}</div>"

    def plot(self, ax=None):
        """The eigenvalues in the complex plane (both of each pair; unstable ones in red) on
        matplotlib; returns the Axes."""
        if ax is None:
            import matplotlib.pyplot as plt

            ax = plt.subplots(figsize=(5, 4))[1]
        values = np.asarray(self["eigenvalues"], dtype=complex)
        both = np.concatenate([values, np.conj(values[values.imag > 0])])
        grows = both.real > 0
        ax.scatter(both.real[~grows], both.imag[~grows], marker="x", color="C0", label="decaying")
        if grows.any():
            ax.scatter(both.real[grows], both.imag[grows], marker="x", color="#b00000", label="unstable")
        em = self.get("electromechanical")
        if em is not None:
            ax.annotate("electromechanical", (values[em].real, values[em].imag), textcoords="offset points",
                        xytext=(5, 5), fontsize="small")
        ax.axvline(0, color="black", linewidth=0.8)
        ax.set_xlabel("real part [1/s]")
        ax.set_ylabel("imaginary part [1/s]")
        ax.legend(fontsize="small")
        return ax


class StudySummary:
    """What a study table holds at a glance: runs and failures, the range of each varied value,
    the spread of the swing and of the user metrics, and the commonest failure messages.
    Made by :func:`gentrans.summary`; shows itself as HTML in a notebook."""

    def __init__(self, table):
        names = list(table.columns if hasattr(table, "columns") else table.dtype.names)
        first_metric = names.index("peak_time")
        self.varied = names[:first_metric]
        after = names.index("last_row") + 1 if "last_row" in names else names.index("message") + 1
        self.metrics = ["delta_swing", "delta_swing_time"] + names[after:]
        column = (lambda name: np.asarray(table[name]))
        failed = column("failed").astype(bool)
        self.runs, self.failed = len(failed), int(failed.sum())
        self.ranges = [(name, float(np.min(column(name))), float(np.max(column(name)))) if len(failed) else
                       (name, float("nan"), float("nan")) for name in self.varied]
        self.spreads = []
        for name in self.metrics:
            values = column(name).astype(float)[~failed]
            values = values[~np.isnan(values)]
            self.spreads.append((name, *(np.percentile(values, [0, 50, 100]).tolist() if len(values) else
                                         [float("nan")] * 3)))
        counts = {}
        for message in column("message")[failed]:
            counts[message] = counts.get(message, 0) + 1
        self.messages = sorted(counts.items(), key=lambda item: -item[1])[:5]

    def __repr__(self):
        return f"<gentrans study: {self.runs} runs, {self.failed} failed, varied {', '.join(self.varied)}>"

    def _repr_html_(self):
        head = f"<b>Study</b>: {self.runs} runs, {self.failed} failed"
        if self.failed:
            head = head.replace(f"{self.failed} failed", f'<span style="color:#b00000">{self.failed} failed</span>')
        parts = [head,
                 html_table(("varied", "least", "largest"), self.ranges),
                 html_table(("metric", "least", "median", "largest"), self.spreads)]
        if self.messages:
            parts.append(html_table(("failure", "runs"), self.messages))
        return "<div>" + "".join(parts) + "</div>"
