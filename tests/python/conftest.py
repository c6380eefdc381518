import os
import subprocess

import numpy as np
import pytest


@pytest.fixture(scope="session")
def cli():
    """Runs gentrans-cli of this build: (exit status, standard output, standard error)."""
    path = os.environ["GENTRANS_CLI"]

    def run(*arguments):
        done = subprocess.run([path, *arguments], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr

    return run


def bits(array):
    """The doubles' bit patterns, so equality is to the last bit (the sign of zero counts)."""
    return np.ascontiguousarray(array, dtype=np.float64).view(np.uint64)


def interrupted(call, after=0.5):
    """Seconds until `call` gave up on Ctrl+C, pressed (as _thread.interrupt_main does) `after`
    seconds into it; the call must be one that would take far longer."""
    import _thread
    import threading
    import time

    timer = threading.Timer(after, _thread.interrupt_main)
    began = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        call()
    timer.join()
    return time.perf_counter() - began
