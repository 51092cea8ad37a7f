"""The package's public face: its top level holds the public modules alone
(help(zyrt) lists them), and the classes it exports go by zyrt.Name."""

from __future__ import annotations

import pickle
import pkgutil
import traceback

import pytest

import zyrt


def test_the_top_level_holds_only_the_public_modules():
    # pydoc's PACKAGE CONTENTS is this list: the workings are inside _impl.
    found = sorted(module.name for module in pkgutil.iter_modules(zyrt.__path__))
    assert found == ["__main__", "_impl", "_native", "dask", "metrics", "spark"]


def test_exported_classes_go_by_the_package_name():
    classes = {name: getattr(zyrt, name) for name in zyrt.__all__ if isinstance(getattr(zyrt, name), type)}
    exported = ["EdgeList", "GroupResult", "InputError", "KarateClub", "Partition", "WeightsIgnoredWarning"]
    assert sorted(classes) == exported
    assert {name: kind.__module__ for name, kind in classes.items()} == dict.fromkeys(classes, "zyrt")
    partition = zyrt.detect([("a", "b"), ("b", "c")])
    assert type(partition) is zyrt.Partition and pickle.loads(pickle.dumps(partition)) == partition
    with pytest.raises(zyrt.InputError) as caught:
        zyrt.read_edge_list(b"no such file")
    assert traceback.format_exception_only(caught.value)[-1].startswith("zyrt.InputError: ")
