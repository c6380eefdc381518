from typing import Any, Callable, Mapping, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from ._core import Parameters, Result

Key = Union[str, int]
Metric = Callable[[Result], float]

class Vary:
    kind: str
    values: tuple[float, ...]
    first: float
    second: float
    count: int
    percent: bool

def grid(first: float, last: float, count: int) -> Vary: ...
def percent(first: float, last: float, count: int = 3) -> Vary: ...
def uniform(low: float, high: float, *, percent: bool = False) -> Vary: ...
def normal(mean: float, sd: float, *, percent: bool = False) -> Vary: ...
def plan(base: Parameters, vary: Mapping[Key, Union[Vary, Sequence[Union[float, str]]]],
         samples: Optional[int] = None,
         seed: Optional[int] = None) -> tuple[list[int], list[str], npt.NDArray[np.float64]]: ...
def study(base: Parameters, vary: Mapping[Key, Union[Vary, Sequence[Union[float, str]]]],
          metrics: Union[None, Metric, Sequence[Metric], Mapping[str, Metric]] = None, *,
          samples: Optional[int] = None, seed: Optional[int] = None, client: Any = None,
          keep_results: bool = False, progress: Optional[bool] = None, chunk_size: Optional[int] = None,
          threads: int = 0, as_pandas: Optional[bool] = None, problem: str = "linear", duration: float = 5.0,
          dt: float = 1e-3, method: str = "rk6", mode: str = "grid", dq_same: bool = True) -> Any: ...
