"""GML and GraphML files, read by networkx (the optional extra zyrt[networkx]).

The graph keeps networkx's node order, which is the file's, isolated nodes
included, and its edge order, as zyrt.detect(networkx.read_gml(path)) would
take it. A directed graph's edges are read as undirected edges, one for each.
"""

from __future__ import annotations

from importlib import import_module
from itertools import chain
from typing import Any

import numpy as np

from . import _native
from .edge_list import Bytes, EdgeList
from .errors import InputError
from .formats import InputFormat, input_format
from .limits import INT64_MAX, INT64_MIN, MAX_EDGES, MAX_NODES

_DIRECTED_NOTE = "directed edges read as undirected edges, one for each"
_GML = input_format("gml")
_GRAPHML = input_format("graphml")


def parse_gml(data: Bytes, name: str) -> EdgeList:
    """Nodes are named by their "label" attributes, or by their ids where
    the nodes have no labels."""
    networkx = _networkx(name, _GML)
    try:
        text = bytes(data).decode("utf-8")
    except UnicodeDecodeError as error:
        raise InputError(f"{name} is not UTF-8 text (byte {error.start})") from None
    try:
        try:
            graph = networkx.parse_gml(text)
        except networkx.NetworkXError as error:
            if "has no 'label' attribute" not in str(error):
                raise
            graph = networkx.parse_gml(text, label="id")
    except Exception as error:  # networkx's parser raises several kinds
        raise _not_valid(name, _GML, error) from None
    return _edge_list(graph, name, _GML)


def parse_graphml(data: Bytes, name: str) -> EdgeList:
    """Nodes are named by their ids."""
    networkx = _networkx(name, _GRAPHML)
    try:
        graph = networkx.parse_graphml(bytes(data))
    except Exception as error:  # networkx and its XML parser raise several kinds
        raise _not_valid(name, _GRAPHML, error) from None
    return _edge_list(graph, name, _GRAPHML)


def _networkx(name: str, file_format: InputFormat) -> Any:
    try:
        return import_module("networkx")
    except ImportError:
        raise InputError(
            f"{name} is a {file_format.name} file, which is read with networkx: pip install 'zyrt[networkx]'"
        ) from None


def _not_valid(name: str, file_format: InputFormat, error: Exception) -> InputError:
    reason = (str(error).splitlines() or [type(error).__name__])[0]
    return InputError(f"{name} is not a valid {file_format.name} file: {reason}")


def _edge_list(graph: Any, name: str, file_format: InputFormat) -> EdgeList:
    nodes = list(graph)
    if len(nodes) > MAX_NODES:
        raise InputError(f"{name}: {len(nodes)} nodes is more than the detector's limit of {MAX_NODES}")
    if graph.number_of_edges() > MAX_EDGES:
        raise InputError(f"{name}: {graph.number_of_edges()} edges is more than the detector's limit of {MAX_EDGES}")
    id_of = {node: position for position, node in enumerate(nodes)}
    pairs = list(graph.edges())
    ends = np.fromiter(map(id_of.__getitem__, chain.from_iterable(pairs)), dtype=np.int32, count=2 * len(pairs))
    # Any value on an edge (weight, value, ...) but the file's own edge ids.
    weighted = any(key not in ("id", "key") for _, _, data in graph.edges(data=True) for key in data)
    directed = graph.is_directed() and len(pairs) > 0
    return EdgeList(
        name,
        ends.reshape(-1, 2),
        _labels(nodes),
        has_extra_columns=weighted,
        input_format=file_format.key,
        directed=directed,
        notes=(_DIRECTED_NOTE,) if directed else (),
    )


def _labels(nodes: list[Any]) -> Any:
    """Integer labels as an int64 array; any others as text."""
    if all(type(node) is int and INT64_MIN <= node <= INT64_MAX for node in nodes):
        return np.array(nodes, dtype=np.int64)
    return _native.TextLabels([str(node) for node in nodes])
