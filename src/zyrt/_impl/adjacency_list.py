"""Adjacency lists, as networkx's write_adjlist writes them and its
read_adjlist reads them:

    # comments, from '#' to the end of a line
    a b c        (node a, joined to b and to c)
    b d
    c
    d

Each line is a node and then its neighbours, separated by blanks. Labels are
text, as networkx reads them ("7" and "007" are two nodes). The graph is a
simple graph: a pair listed twice, from each of its ends or on two lines, is
one edge. Nodes and edges come in networkx's order (nodes by first
appearance, each node's edges to the nodes not yet walked, self-loops kept),
so the graph is the one zyrt.detect(networkx.read_adjlist(path)) takes.

Such a file is not recognised by its content: read as an edge list its
lines would pass for edges with further columns, and an edge list with
weights would pass for an adjacency list. Content that looks like one is
refused unless a format is named (see looks_like_adjacency_list).
"""

from __future__ import annotations

from typing import Any

import numpy as np

from .edge_list import Bytes, EdgeList, label_table
from .errors import input_error
from .limits import check_edge_count, check_node_count

_HEAD_BYTES = 1 << 16


def parse_adjacency_list(data: Bytes, name: str) -> EdgeList:
    """Reads an adjacency list; InputError (starting with name) for lines
    that are not UTF-8 text, and for a file with no node."""
    ids: dict[str, int] = {}
    neighbours: list[dict[int, None]] = []

    def node(label: str) -> int:
        found = ids.get(label)
        if found is None:
            found = ids[label] = len(neighbours)
            neighbours.append({})
        return found

    for number, line in enumerate(bytes(data).split(b"\n"), start=1):
        fields = _fields(line, name, number)
        if not fields:
            continue
        first = node(fields[0])
        for label in fields[1:]:
            other = node(label)
            neighbours[first][other] = None
            neighbours[other][first] = None
    if not ids:
        raise input_error(name, "has no nodes", predicate=True)
    edges = _edges(neighbours)
    try:
        check_node_count(len(ids))
        check_edge_count(len(edges) // 2)
    except ValueError as error:
        raise input_error(name, str(error)) from None
    return EdgeList(
        name,
        np.array(edges, dtype=np.int32).reshape(-1, 2),
        label_table(list(ids), name),
        input_format="adjlist",
    )


def _fields(line: bytes, name: str, number: int) -> list[str]:
    """The labels on a line, comments cut off."""
    line = line.split(b"#", 1)[0]
    try:
        return line.decode("utf-8").split()
    except UnicodeDecodeError as error:
        raise input_error(name, f"is not UTF-8 text (byte {error.start + 1})", line=number, predicate=True) from None


def _edges(neighbours: list[dict[int, None]]) -> list[int]:
    """The ends of every edge, flat: each node's edges to the nodes not yet
    walked, in the order the node met them."""
    ends: list[int] = []
    walked = [False] * len(neighbours)
    for first, others in enumerate(neighbours):
        for other in others:
            if not walked[other]:
                ends += (first, other)
        walked[first] = True
    return ends


def looks_like_adjacency_list(data: Any) -> bool:
    """Whether the data lines at the start of data (those that an edge list
    does not skip) look like an adjacency list rather than edges: fields
    separated by spaces (the first line holds no tab or comma, which would
    separate an edge list's fields instead), their numbers of fields differ,
    some line lists more than one neighbour, and no two of them start with
    the same label. (In an edge list a node with several edges starts several
    lines, and further columns, such as weights, come on every line; lines of
    one and two labels alone are an edge list with a label missing as likely
    as an adjacency list.)"""
    head = bytes(memoryview(data)[:_HEAD_BYTES])
    lines = head.splitlines()
    if len(data) > len(head):
        lines = lines[:-1]  # perhaps cut short
    firsts: set[bytes] = set()
    counts: set[int] = set()
    for line in lines:
        fields = line.split()
        if not fields or fields[0].startswith((b"#", b"%")):
            continue
        if not firsts and (b"\t" in line or b"," in line):
            return False
        if fields[0] in firsts:
            return False
        firsts.add(fields[0])
        counts.add(len(fields))
    return len(counts) > 1 and max(counts) > 2
