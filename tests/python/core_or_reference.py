"""_zyrt_core for the tests, under the one version it is built for.

_zyrt_core is a module for CPython 3.13 alone: the package is built without it
under other versions. There, the tests of _zyrt_core itself are skipped, and
the package's results are checked against the Python reference instead, which
the differential tests hold equal to _zyrt_core item for item."""

import sys

import pytest

import reference_detection

HAS_CORE = sys.version_info[:2] == (3, 13)
WITHOUT_CORE = "_zyrt_core is a module for CPython 3.13 alone"

needs_core = pytest.mark.skipif(not HAS_CORE, reason=WITHOUT_CORE)


def import_core():
    """The module _zyrt_core; under other versions, skips the test module that asks."""
    if not HAS_CORE:
        pytest.skip(WITHOUT_CORE, allow_module_level=True)
    import _zyrt_core

    return _zyrt_core


def fit_predict(n, edges, max_iter=50):
    """What _zyrt_core.ZYRT_Core(n, edges).fit_predict(max_iter) returns."""
    if HAS_CORE:
        import _zyrt_core

        return _zyrt_core.ZYRT_Core(n, edges).fit_predict(max_iter)
    return reference_detection.fit_predict(n, edges, max_iter)
