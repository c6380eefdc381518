"""Timing of turning many kept runs into one xarray Dataset (run x time).

Run with the build's module first on the path (Debian's python3):
    PYTHONPATH=build/python /usr/bin/python3 bench/xarray_timing.py [runs]
"""

import sys
import time

import gentrans


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    start = time.perf_counter()
    _, results = gentrans.study(gentrans.data_set(1), {"LD1": gentrans.uniform(0.05, 0.07)}, samples=runs, seed=1,
                                keep_results=True, duration=2.0)
    studied = time.perf_counter() - start
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        dataset = results.to_xarray()
        best = min(best, time.perf_counter() - start)
    block = dataset["If"].values.base
    table_bytes = sum(r.to_numpy().nbytes for r in results if r is not None)
    print(f"study of {runs} runs of 2 s at 1 ms: {studied:.1f} s")
    print(f"to_xarray: {best:.3f} s best of 3 for {dataset.sizes['run']} x {dataset.sizes['time']} rows")
    # Every variable views one block: the tables were copied once, into it.
    views_one_block = all(dataset[name].values.base is block for name in dataset.data_vars)
    print(f"all 19 variables view one block of {block.nbytes / 2**20:.0f} MiB "
          f"(the tables: {table_bytes / 2**20:.0f} MiB): {views_one_block}")


if __name__ == "__main__":
    main()
