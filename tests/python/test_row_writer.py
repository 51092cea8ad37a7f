"""The native row writer: JSON exactly as json.dumps writes the rows, CSV that
Python's csv module reads back to the same labels, TSV verbatim, to a file
descriptor or a binary stream."""

import csv
import io
import json
import os
import sys

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from zyrt import _native
from zyrt._impl.edge_list import parse_edge_list


def written(format, order, community, labels):
    stream = io.BytesIO()
    _native.write_rows(stream, format, np.asarray(order), np.asarray(community), labels)
    return stream.getvalue()


def json_rows(nodes, communities):
    """The layout of the command's JSON rows, with json.dumps's own escaping."""
    rows = [
        json.dumps({"node": node, "community": community}) for node, community in zip(nodes, communities, strict=True)
    ]
    return ("[\n" + ",\n".join("  " + row for row in rows) + ("\n]\n" if rows else "]\n")).encode()


_label = st.text(min_size=1, max_size=12)
if sys.version_info < (3, 11):  # where Python's csv reader refuses NUL
    _label = _label.filter(lambda text: "\x00" not in text)
_labels = st.lists(_label, min_size=1, max_size=20, unique=True)


@settings(max_examples=200, deadline=None)
@given(_labels, st.randoms(use_true_random=False))
def test_json_and_csv_rows_match_pythons_own(labels, random):
    order = list(range(len(labels)))
    random.shuffle(order)
    community = [random.randrange(5) for _ in labels]
    nodes = [labels[node] for node in order]
    communities = [community[node] for node in order]
    assert written("json", order, community, labels) == json_rows(nodes, communities)
    rows = list(csv.reader(io.StringIO(written("csv", order, community, labels).decode(), newline="")))
    assert rows == [["node", "community"]] + [[node, str(c)] for node, c in zip(nodes, communities, strict=True)]


def test_integer_labels_and_native_tables():
    edge_list = parse_edge_list(b'source,target\n"Smith, J",b\nb,"x\ty"\n', "test")
    order, community = np.array([2, 1, 0], np.int32), np.array([0, 0, 1], np.int64)
    assert written("csv", order, community, edge_list.label_table) == b'node,community\nx\ty,1\nb,0\n"Smith, J",0\n'
    assert written("tsv", order, community, np.array([-5, 7, 2**62])) == b"4611686018427387904\t1\n7\t0\n-5\t0\n"
    assert written("json", [1], [3, 4], np.array([10, 20], np.uint16)) == json_rows([20], [4])
    assert written("json", np.empty(0, np.int64), np.empty(0, np.int64), []) == b"[\n]\n"


def test_writes_to_a_file_descriptor_in_large_pieces(tmp_path):
    labels = [f"node {i}" for i in range(100_000)]
    path = tmp_path / "rows.tsv"
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT)
    try:
        _native.write_rows(descriptor, "tsv", np.arange(100_000)[::-1], np.arange(100_000) % 7, labels)
    finally:
        os.close(descriptor)
    lines = path.read_text().splitlines()
    assert len(lines) == 100_000 and lines[0] == "node 99999\t4" and lines[-1] == "node 0\t0"


@pytest.mark.parametrize(
    ("arguments", "error"),
    [
        (("xml", [0], [0], ["a"]), ValueError),
        (("tsv", [1], [0], ["a"]), IndexError),  # a node without a label
        (("tsv", [0], np.empty(0, np.int64), ["a"]), IndexError),  # or without a community
        (("tsv", [0.5], [0], ["a"]), TypeError),
        (("tsv", [0], [0], [1]), TypeError),  # a list of labels holds str
    ],
)
def test_refusals(arguments, error):
    format, order, community, labels = arguments
    with pytest.raises(error):
        _native.write_rows(io.BytesIO(), format, np.asarray(order), np.asarray(community), labels)


def test_errors_of_the_target_surface_as_python_errors(tmp_path):
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        with pytest.raises(BrokenPipeError):
            _native.write_rows(write_end, "tsv", np.arange(3), np.zeros(3, np.int64), ["a", "b", "c"])
    finally:
        os.close(write_end)
