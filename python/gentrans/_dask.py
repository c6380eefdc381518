"""Studies on a Dask cluster: chunks of runs shipped as plain data, gathered in order."""

import math

from . import _core
from ._chunk import run_chunk


def _run_on_worker(values, first, state, columns, user, threads, options, lanes=0, quantities=()):
    # Everything arrives as plain data: the table as texts, the values as an array.
    base = _core.Parameters.from_state(state)
    metrics, failed, messages, user_values, _ = run_chunk(base, columns, values, user, False, threads, None,
                                                           options, first=first, lanes=lanes, quantities=quantities)
    return metrics, failed, messages, user_values


def _worker_threads(client):
    try:
        return max(1, sum(client.nthreads().values()))
    except Exception:
        return 1


def run_on_cluster(client, base, columns, values, user, threads, chunk_size, bar, options, lanes=0, quantities=()):
    """The chunks of a study as tasks on the cluster; their parts in run order."""
    from distributed import as_completed

    runs = len(values)
    if chunk_size is None:
        chunk_size = max(1, math.ceil(runs / (4 * _worker_threads(client))))
    starts = list(range(0, runs, chunk_size))
    chunks = [values[start:start + chunk_size] for start in starts]
    state = base.to_state()
    futures = client.map(_run_on_worker, chunks, starts, state=state, columns=list(columns), user=user, threads=threads,
                         options=dict(options), lanes=lanes, quantities=list(quantities), pure=False)
    try:
        sizes = {future.key: len(chunk) for future, chunk in zip(futures, chunks)}
        for future in as_completed(futures):
            bar.chunk_finished(sizes[future.key])
        return [future.result() + (None,) for future in futures]
    except BaseException:
        client.cancel(futures)
        raise
