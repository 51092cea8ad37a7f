"""GML and GraphML files, read by networkx (the optional extra zyrt[networkx]).

The graph keeps networkx's node order, which is the file's, isolated nodes
included, and its edge order, as zyrt.detect(networkx.read_gml(path)) would
take it. A directed graph's edges are read as undirected edges, one for each.
"""

from __future__ import annotations

from importlib import import_module
from typing import Any

from .adapters import networkx_edges
from .edge_list import Bytes, EdgeList, label_table
from .errors import InputError, input_error
from .formats import InputFormat, input_format
from .limits import over_limit

_DIRECTED_NOTE = "directed edges read as undirected edges, one for each"
_GML = input_format("gml")
_GRAPHML = input_format("graphml")
_GRAPHML_ELEMENT = b'<graphml xmlns="http://graphml.graphdrawing.org/xmlns">'


def parse_gml(data: Bytes, name: str, *, weights: bool = False) -> EdgeList:
    """Nodes are named by their "label" attributes, or by their ids where
    the nodes have no labels; weights: with the edges' "weight" attributes."""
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
    return _edge_list(graph, name, _GML, weights)


def parse_graphml(data: Bytes, name: str, *, weights: bool = False) -> EdgeList:
    """Nodes are named by their ids."""
    networkx = _networkx(name, _GRAPHML)
    # A <graphml> element without its namespace is given it, as networkx
    # does for text (but not for bytes, where it fails with a TypeError).
    content = bytes(data).replace(b"<graphml>", _GRAPHML_ELEMENT, 1)
    try:
        graph = networkx.parse_graphml(content)
    except Exception as error:  # networkx and its XML parser raise several kinds
        raise _not_valid(name, _GRAPHML, error) from None
    return _edge_list(graph, name, _GRAPHML, weights)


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


def _edge_list(graph: Any, name: str, file_format: InputFormat, weights: bool) -> EdgeList:
    """weights: with each edge's "weight" attribute (1 where an edge has none)."""
    too_many = over_limit(graph.number_of_nodes(), "nodes") or over_limit(graph.number_of_edges(), "edges")
    if too_many is not None:
        raise input_error(name, too_many)
    indexed, values = networkx_edges(graph, data=True)
    # Any value on an edge (weight, value, ...) but the file's own edge ids.
    weighted = any(key not in ("id", "key") for data in values for key in data)
    directed = graph.is_directed() and len(indexed.edges) > 0
    weight_values = [data.get("weight", 1) for data in values] if weights else None
    return EdgeList(
        name,
        indexed.edges,
        label_table(indexed.nodes, name),
        has_extra_columns=weighted,
        input_format=file_format.key,
        directed=directed,
        notes=(_DIRECTED_NOTE,) if directed else (),
        weights=weight_values,
    )
