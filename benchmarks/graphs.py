"""Benchmark graphs, generated deterministically from a seed.

Every generator returns a Graph: the node count, the two endpoint arrays
(int32, one entry per edge, in the order the edges are handed to the tools)
and, for planted partitions, the true community of every node. The graphs
are simple (no self-loops, no repeated pairs) so that every tool sees the
same graph, whatever its own rules for multigraphs.
"""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

import numpy as np


@dataclass
class Graph:
    name: str
    family: str
    nodes: int
    u: np.ndarray
    v: np.ndarray
    truth: np.ndarray | None = None

    @property
    def edges(self) -> int:
        return int(self.u.size)

    def edge_list(self) -> list[tuple[int, int]]:
        """The edges as a list of pairs of Python ints, as a user would pass them."""
        return list(zip(self.u.tolist(), self.v.tolist(), strict=True))

    def save(self, path: Path) -> None:
        np.savez(
            path,
            nodes=self.nodes,
            u=self.u,
            v=self.v,
            truth=self.truth if self.truth is not None else np.empty(0, np.int32),
            name=self.name,
            family=self.family,
        )

    @staticmethod
    def load(path: Path) -> Graph:
        data = np.load(path)
        truth = data["truth"]
        return Graph(
            str(data["name"]),
            str(data["family"]),
            int(data["nodes"]),
            data["u"],
            data["v"],
            truth if truth.size else None,
        )


def _first_distinct_pairs(nodes: int, u: np.ndarray, v: np.ndarray, count: int):
    """The first `count` pairs that are neither self-loops nor repeats of an
    earlier pair (in either orientation), keeping their order."""
    keep = u != v
    u, v = u[keep], v[keep]
    low = np.minimum(u, v).astype(np.int64)
    high = np.maximum(u, v).astype(np.int64)
    _, first = np.unique(low * nodes + high, return_index=True)
    first.sort()
    first = first[:count]
    return u[first].astype(np.int32), v[first].astype(np.int32)


def planted_partition(nodes: int, edges: int, community_size: int = 100, mixing: float = 0.2, seed: int = 1) -> Graph:
    """Communities of about `community_size` nodes with random ids; a share
    `mixing` of the edges joins two nodes anywhere, the rest join two members
    of one community chosen at random."""
    rng = np.random.default_rng(seed)
    communities = max(1, nodes // community_size)
    truth = (rng.permutation(nodes) % communities).astype(np.int32)
    members = np.argsort(truth, kind="stable").astype(np.int32)
    sizes = np.bincount(truth, minlength=communities)
    starts = np.concatenate(([0], np.cumsum(sizes)[:-1]))

    draw = int(edges * 1.05) + 64
    while True:
        inside = rng.random(draw) >= mixing
        community = rng.integers(0, communities, draw)
        offset_u = (rng.random(draw) * sizes[community]).astype(np.int64)
        offset_v = (rng.random(draw) * sizes[community]).astype(np.int64)
        u = np.where(inside, members[starts[community] + offset_u], rng.integers(0, nodes, draw))
        v = np.where(inside, members[starts[community] + offset_v], rng.integers(0, nodes, draw))
        u, v = _first_distinct_pairs(nodes, u, v, edges)
        if u.size == edges:
            break
        draw = int(draw * 1.5)
    return Graph(f"planted {nodes:,} nodes", "planted", nodes, u, v, truth)


def preferential_attachment(nodes: int, per_node: int, seed: int = 1) -> Graph:
    """Each new node links to `per_node` earlier nodes picked in proportion to
    their degree (so early nodes become hubs). Nodes join in batches of about
    2% of the graph so far, each batch picking among the edge ends made
    before it; repeated picks within a node are dropped."""
    rng = np.random.default_rng(seed)
    first = per_node + 1
    seed_u, seed_v = np.triu_indices(first, 1)
    us, vs = [seed_u.astype(np.int32)], [seed_v.astype(np.int32)]
    ends = np.empty(2 * (seed_u.size + nodes * per_node), np.int32)
    filled = 2 * seed_u.size
    ends[:filled] = np.concatenate((seed_u, seed_v))
    joined = first
    while joined < nodes:
        batch = max(1, min(nodes - joined, joined // 50))
        picks = np.sort(ends[rng.integers(0, filled, (batch, per_node))], axis=1)
        fresh = np.ones_like(picks, dtype=bool)
        fresh[:, 1:] = picks[:, 1:] != picks[:, :-1]
        sources = np.repeat(np.arange(joined, joined + batch, dtype=np.int32), per_node)
        sources, picks = sources[fresh.ravel()], picks[fresh]
        us.append(sources)
        vs.append(picks)
        ends[filled : filled + 2 * sources.size] = np.concatenate((sources, picks))
        filled += 2 * sources.size
        joined += batch
    return Graph(f"power-law {nodes:,} nodes", "power-law", nodes, np.concatenate(us), np.concatenate(vs))


def grid(rows: int, columns: int) -> Graph:
    """A rows x columns grid, row-major ids, every node linked to its right and
    lower neighbour: regular, so equal vote totals are everywhere."""
    ids = np.arange(rows * columns, dtype=np.int32).reshape(rows, columns)
    u = np.concatenate((ids[:, :-1].ravel(), ids[:-1, :].ravel()))
    v = np.concatenate((ids[:, 1:].ravel(), ids[1:, :].ravel()))
    return Graph(f"grid {rows:,}x{columns:,}", "grid", rows * columns, u, v)


def path(nodes: int) -> Graph:
    """Nodes 0 - 1 - 2 - ... in a line: every vote is a tie between two
    neighbours, so the propagation runs its sweeps to the limit."""
    ids = np.arange(nodes, dtype=np.int32)
    return Graph(f"path {nodes:,} nodes", "path", nodes, ids[:-1].copy(), ids[1:].copy())


def clique(nodes: int) -> Graph:
    """Every pair of nodes linked: each neighbourhood is the whole graph."""
    u, v = np.triu_indices(nodes, 1)
    return Graph(f"clique {nodes:,} nodes", "clique", nodes, u.astype(np.int32), v.astype(np.int32))


def matching(nodes: int) -> Graph:
    """Pairs (0, 1), (2, 3), ...: as many nodes as can be, with half as many
    edges, every node named by some edge."""
    ids = np.arange(nodes - nodes % 2, dtype=np.int32)
    return Graph(f"matching {nodes:,} nodes", "matching", nodes - nodes % 2, ids[0::2].copy(), ids[1::2].copy())


def write_raw(graph: Graph, path: Path) -> None:
    """The int32 file the workers read: the node count, then u0 v0 u1 v1 ..."""
    data = np.empty(1 + 2 * graph.edges, dtype=np.int32)
    data[0] = graph.nodes
    data[1::2] = graph.u
    data[2::2] = graph.v
    data.tofile(path)


def read_raw(path: Path) -> tuple[int, np.ndarray]:
    """The node count and the edges as one C-contiguous (m, 2) int32 array
    (a view into the file's values, so it is the only copy)."""
    data = np.fromfile(path, dtype=np.int32)
    return int(data[0]), data[1:].reshape(-1, 2)


def write_edge_list(graph: Graph, path: Path, chunk: int = 1 << 20) -> None:
    """A tab-separated text file, one "u<TAB>v" line per edge, no header."""
    temporary = path.with_suffix(path.suffix + ".partial")
    with temporary.open("w") as out:
        for start in range(0, graph.edges, chunk):
            rows = zip(graph.u[start : start + chunk].tolist(), graph.v[start : start + chunk].tolist(), strict=True)
            out.write("".join(f"{u}\t{v}\n" for u, v in rows))
    temporary.rename(path)
