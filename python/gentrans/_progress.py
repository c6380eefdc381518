"""The progress bar of long studies: tqdm where it is installed, a plain line otherwise."""

import sys
import time


class _PlainBar:
    """One line on standard error, rewritten at most ten times a second."""

    def __init__(self, total, stream):
        self._total = total
        self._stream = stream
        self._start = time.monotonic()
        self._shown = -1.0
        self.n = 0

    def update(self, count):
        self.n += count
        now = time.monotonic()
        if now - self._shown < 0.1 and self.n < self._total:
            return
        self._shown = now
        elapsed = now - self._start
        left = elapsed / self.n * (self._total - self.n) if self.n else 0.0
        percent = 100 * self.n // self._total if self._total else 100
        self._stream.write(f"\rgentrans study: {self.n}/{self._total} runs ({percent} %), {left:.0f} s left ")
        self._stream.flush()

    def close(self):
        self._stream.write("\n")
        self._stream.flush()


class _NoBar:
    def __init__(self):
        self.n = 0

    def update(self, count):
        self.n += count

    def close(self):
        pass


def progress_bar(total, show):
    """A bar with update(count) and close(); `show` None means: when standard error is a terminal."""
    if show is None:
        show = sys.stderr is not None and sys.stderr.isatty()
    if not show:
        return _NoBar()
    try:
        from tqdm.auto import tqdm
    except ImportError:
        return _PlainBar(total, sys.stderr)
    return tqdm(total=total, unit="run", desc="gentrans study")


class Progress:
    """Turns the running counts of finished runs that chunks report into bar updates."""

    def __init__(self, total, show):
        self._bar = progress_bar(total, show)
        self._done = 0   # runs of the chunks already finished
        self._shown = 0

    def chunk_running(self, finished):
        """Called while a chunk runs, with the runs of that chunk finished so far."""
        self._show(self._done + finished)

    def chunk_finished(self, runs):
        self._done += runs
        self._show(self._done)

    def _show(self, count):
        if count > self._shown:
            self._bar.update(count - self._shown)
            self._shown = count

    def close(self):
        self._bar.close()
