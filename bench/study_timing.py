"""Timing of studies: parallel speed-up, Python overhead per run, memory against run count.

Run with the build's module first on the path (Debian's python3):
    PYTHONPATH=build/python /usr/bin/python3 bench/study_timing.py [runs]
"""

import os
import resource
import subprocess
import sys
import time

import numpy as np

import gentrans


def best_of(repeats, function, clock=time.perf_counter):
    best = float("inf")
    for _ in range(repeats):
        start = clock()
        function()
        best = min(best, clock() - start)
    return best


def cpu_of(repeats, function):
    """Processor time, less disturbed than wall time by other work on a shared machine."""
    return best_of(repeats, function, time.process_time)


def default_runs(runs, threads):
    base = gentrans.data_set(1)
    values = np.full((runs, 1), base["LD1"])
    gentrans._core._run_study(base, [37], values, threads=threads)


def peak_memory_of_study(runs):
    code = ("import resource, gentrans; "
            f"gentrans.study(gentrans.data_set(1), {{'LD1': gentrans.uniform(0.05, 0.07)}}, samples={runs}, seed=1, "
            "progress=False); print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    return int(done.stdout) / 1024


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    cores = os.cpu_count()
    print(f"load average before: {os.getloadavg()[0]:.2f} on {cores} cores")

    sequential = best_of(2, lambda: default_runs(runs, 1))
    parallel = best_of(2, lambda: default_runs(runs, 0))
    print(f"{runs} default runs: one after another {sequential:.3f} s, on {cores} cores {parallel:.3f} s, "
          f"speed-up {sequential / parallel:.2f}x")
    # Cores kept busy: processor time over wall time (1 for one thread, up to the core count). On a
    # machine shared with other work the wall-time speed-up above is capped by what is left over.
    for label, threads in (("one after another", 1), ("parallel", 0)):
        wall, cpu = time.perf_counter(), time.process_time()
        default_runs(runs // 4, threads)
        print(f"  {label}: {(time.process_time() - cpu) / (time.perf_counter() - wall):.2f} cores busy")

    # Overhead in processor time: the same runs through the C++ loop and through gentrans.run()
    # one call at a time (results dropped as a metrics-only study drops them).
    base = gentrans.data_set(1)
    values = np.full((200, 1), base["LD1"])
    per_run = cpu_of(3, lambda: gentrans._core._run_study(base, [37], values, threads=1)) / 200

    def python_loop():
        for _ in range(200):
            gentrans.run(base)

    through_run = cpu_of(3, python_loop) / 200
    grid = {"LD1": gentrans.grid(0.06, 0.06, 200)}
    study = cpu_of(3, lambda: gentrans.study(base, grid, threads=1, progress=False)) / 200
    with_metric = cpu_of(3, lambda: gentrans.study(base, grid, metrics=[lambda r: r["delta"][500]], threads=1,
                                                   progress=False)) / 200
    for label, value in (("gentrans.run()", through_run), ("study(), metrics only", study),
                         ("study() with a user metric", with_metric)):
        print(f"{label}: {value * 1e3:.3f} ms per default run against {per_run * 1e3:.3f} ms in C++, "
              f"overhead {100 * (value - per_run) / per_run:+.1f} %")

    for count in (500, 2000, 8000):
        print(f"peak memory of a metrics-only study of {count} runs: {peak_memory_of_study(count):.1f} MB")


if __name__ == "__main__":
    main()
