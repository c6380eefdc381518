"""One chunk of a study's runs on this machine's cores: what a local study and a Dask worker both
run, so that their tables agree bit for bit."""

import math

import numpy as np

from . import _checks, _core


def apply_metrics(results, user, failed, messages, first=0):
    """Per user metric, its value for every run (NaN for a failed run). A metric that raises
    makes its run failed, with the metric's error and the run's index, and the study goes on."""
    values = [[math.nan] * len(results) for _ in user]
    for i, result in enumerate(results):
        if result is None:
            continue
        for k, (name, function) in enumerate(user):
            try:
                values[k][i] = float(function(result))
            except Exception as error:
                failed[i] = True
                text = f"metric {name!r} failed on run {first + i}: {type(error).__name__}: {error}"
                messages[i] = text if messages[i] is None else messages[i] + "; " + text
    return values


def run_chunk(base, columns, values, user, keep, threads, progress, options, first=0, lanes=0, quantities=()):
    """One chunk on this machine's cores: (metrics, (failed, failed_at, last_row), messages,
    user values, results); `first` is the study's index of the chunk's first run, `quantities`
    the numbers of the events varied after the table's columns."""
    metrics, failed, messages, results, failed_at, last_row = _core._run_study(
        base, columns, values, keep=keep or bool(user), threads=threads, lanes=lanes, progress=progress,
        event_quantities=list(quantities), **options)
    if results is not None:
        for result in results:
            if result is not None:
                result.options = _checks.options_of_call(_core._run_study, options)
    failed = np.array(failed, dtype=bool)
    user_values = apply_metrics(results, user, failed, messages, first) if user else []
    return metrics, (failed, failed_at, last_row), messages, user_values, results if keep else None
