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
