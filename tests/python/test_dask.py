import numpy as np
import pytest

import gentrans
from conftest import bits

distributed = pytest.importorskip("distributed")


def first_peak(result):
    delta = result["delta"]
    return float(delta[np.argmax(np.abs(delta))])


def test_dask_study_equals_the_local_one():
    vary = {"LD1": gentrans.uniform(0.05, 0.07), "Tmr": gentrans.uniform(-20, 20, percent=True)}
    options = dict(samples=10, seed=3, metrics=[first_peak], problem="nonlinear", duration=0.3)
    local = gentrans.study(gentrans.data_set(1), vary, **options)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        remote = gentrans.study(gentrans.data_set(1), vary, client=client, chunk_size=3, threads=1, **options)
    numbers = [c for c in local.columns if c not in ("failed", "message")]
    assert list(remote.columns) == list(local.columns)
    assert np.array_equal(bits(remote[numbers].to_numpy()), bits(local[numbers].to_numpy()))
    assert list(remote["message"]) == list(local["message"])


def test_results_and_analyses_travel_through_a_worker_and_a_failing_metric_fails_only_its_row():
    def fragile(result):
        if result["If"][-1] < 0.5:  # the first run only
            raise ValueError("no such swing")
        return 1.0

    p = gentrans.data_set(1)
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        remote = client.submit(gentrans.run, p, duration=0.2).result()
        search = dict(start=2, accuracy=0.05, horizon=1, threads=1)
        cct = client.submit(gentrans.critical_clearing_time, gentrans.data_set(2), **search).result()
        table = gentrans.study(p, {"LD1": [0.04, 0.06, 0.08]}, metrics={"fragile": fragile}, client=client,
                               chunk_size=1, threads=1, duration=0.3)
    local = gentrans.run(p, duration=0.2)
    assert np.array_equal(bits(np.asarray(remote)), bits(np.asarray(local))) and remote.options == local.options
    assert str(cct) == str(gentrans.critical_clearing_time(gentrans.data_set(2), **search))
    assert list(table["failed"]) == [True, False, False]
    assert table["message"][0] == "metric 'fragile' failed on run 0: ValueError: no such swing"
    assert list(table["fragile"][1:]) == [1.0, 1.0] and not np.isnan(table["peak_If"][0])
