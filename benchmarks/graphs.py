"""Benchmark graphs, generated deterministically from a seed.

Every generator returns a Graph: the node count, the two endpoint arrays
(int32, one entry per edge, in the order the edges are handed to the tools)
and, for planted partitions, the true community of every node. The older
graphs are simple (no self-loops, no repeated pairs) so that every tool sees
the same graph, whatever its own rules for multigraphs. The family below them
(FAMILY) is drawn with replacement, as interaction data comes: repeated pairs
and self-loops included, hubs, skewed degrees, ties and scattered ids.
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


def preferential_attachment(nodes: int, per_node: int, seed: int = 1, keep_repeats: bool = False) -> Graph:
    """Each new node links to `per_node` earlier nodes picked in proportion to
    their degree (so early nodes become hubs). Nodes join in batches of about
    2% of the graph so far, each batch picking among the edge ends made
    before it; repeated picks within a node are dropped unless keep_repeats."""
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
        if not keep_repeats:
            fresh[:, 1:] = picks[:, 1:] != picks[:, :-1]
        sources = np.repeat(np.arange(joined, joined + batch, dtype=np.int32), per_node)
        sources, picks = sources[fresh.ravel()], picks[fresh]
        us.append(sources)
        vs.append(picks)
        ends[filled : filled + 2 * sources.size] = np.concatenate((sources, picks))
        filled += 2 * sources.size
        joined += batch
    family = "preferential attachment" if keep_repeats else "power-law"
    return Graph(f"{family} {nodes:,} nodes", family, nodes, np.concatenate(us), np.concatenate(vs))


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


def _draw(rng: np.random.Generator, cumulative: np.ndarray, low, high) -> np.ndarray:
    """Indices drawn in proportion to the weights whose running sums are
    `cumulative`, each from the span of running sums [low, high)."""
    point = low + rng.random(np.shape(low) if np.ndim(low) else np.shape(high)) * (high - low)
    return np.minimum(np.searchsorted(cumulative, point, side="right"), cumulative.size - 1)


def _rank_weights(count: int, exponent: float) -> np.ndarray:
    return np.arange(1, count + 1, dtype=np.float64) ** -exponent


def planted_with_hubs(
    nodes: int,
    edges: int,
    group_sizes: tuple[int, int],
    mixing: float,
    hub_exponent: float = 0.7,
    seed: int = 1,
) -> Graph:
    """Groups of sizes spread evenly in log scale over group_sizes, random ids.
    Within each group, node weights fall with their rank as rank^-hub_exponent,
    so every group has hubs. A share `mixing` of the pairs joins two nodes
    anywhere, picked by weight; the rest join two members of one group (picked
    in proportion to its size), each picked by weight. Pairs are drawn with
    replacement: repeated pairs and self-loops stay."""
    rng = np.random.default_rng(seed)
    low, high = np.log(group_sizes[0]), np.log(group_sizes[1])
    sizes = np.rint(np.exp(rng.uniform(low, high, nodes // group_sizes[0] + 1))).astype(np.int64)
    sizes = sizes[: np.searchsorted(np.cumsum(sizes), nodes) + 1]
    sizes[-1] -= sizes.sum() - nodes
    members = rng.permutation(nodes).astype(np.int32)  # group after group
    truth = np.empty(nodes, np.int32)
    truth[members] = np.repeat(np.arange(sizes.size, dtype=np.int32), sizes)
    weights = np.concatenate([_rank_weights(size, hub_exponent) for size in sizes])
    cumulative = np.cumsum(weights)
    ends = np.cumsum(sizes)
    group_low = np.concatenate(([0.0], cumulative[ends[:-1] - 1]))
    group_high = cumulative[ends - 1]

    inside = rng.random(edges) >= mixing
    group = rng.choice(sizes.size, size=edges, p=sizes / nodes)
    start = np.where(inside, group_low[group], 0.0)
    stop = np.where(inside, group_high[group], cumulative[-1])
    u = members[_draw(rng, cumulative, start, stop)]
    v = members[_draw(rng, cumulative, start, stop)]
    name = f"planted with hubs, groups {group_sizes[0]}-{group_sizes[1]}, mixing {mixing:g}, {nodes:,} nodes"
    return Graph(name, "planted with hubs", nodes, u, v, truth)


def power_law_multigraph(nodes: int, edges: int, exponent: float, seed: int = 1) -> Graph:
    """Both ends of every pair drawn with replacement in proportion to
    rank^-exponent (Chung-Lu): node 0 is the largest hub, hub pairs repeat
    many times, and self-loops occur."""
    rng = np.random.default_rng(seed)
    cumulative = np.cumsum(_rank_weights(nodes, exponent))
    u = _draw(rng, cumulative, 0.0, np.full(edges, cumulative[-1])).astype(np.int32)
    v = _draw(rng, cumulative, 0.0, np.full(edges, cumulative[-1])).astype(np.int32)
    return Graph(f"power-law multigraph, rank^-{exponent:g}, {nodes:,} nodes", "power-law multigraph", nodes, u, v)


def shuffled_ring_lattice(nodes: int, per_node: int, reach: int, seed: int = 1) -> Graph:
    """Nodes on a ring, each linked to per_node others at most `reach` steps
    away (drawn with replacement), then every id replaced at random: a local
    structure whose neighbours lie far apart in memory."""
    rng = np.random.default_rng(seed)
    source = np.repeat(np.arange(nodes, dtype=np.int64), per_node)
    step = rng.integers(-reach, reach + 1, source.size)
    rename = rng.permutation(nodes).astype(np.int32)
    return Graph(
        f"shuffled ring lattice, reach {reach}, {nodes:,} nodes",
        "shuffled ring lattice",
        nodes,
        rename[source],
        rename[(source + step) % nodes],
    )


def bipartite(left: int, right: int, edges: int, seed: int = 1) -> Graph:
    """Users (ids 0 .. left - 1) and items (left .. left + right - 1): each
    pair joins a user picked as rank^-0.5 and an item picked as rank^-0.8,
    with replacement, so busy users meet popular items again and again."""
    rng = np.random.default_rng(seed)
    users = np.cumsum(_rank_weights(left, 0.5))
    items = np.cumsum(_rank_weights(right, 0.8))
    u = _draw(rng, users, 0.0, np.full(edges, users[-1])).astype(np.int32)
    v = (left + _draw(rng, items, 0.0, np.full(edges, items[-1]))).astype(np.int32)
    return Graph(f"bipartite, {left:,} + {right:,} nodes", "bipartite", left + right, u, v)


# The benchmark family: (key, generator of `edges` pairs) for every shape, each
# made at 2M and at 20M pairs (nodes in proportion).
def _family_grid(edges: int) -> Graph:
    side = round((edges / 2) ** 0.5) + 1
    return grid(side, side)


FAMILY = [
    ("planted-small", lambda m: planted_with_hubs(m // 10, m, (20, 300), 0.2, seed=11)),
    ("planted-large", lambda m: planted_with_hubs(m // 10, m, (1000, 20000), 0.4, seed=12)),
    ("power-law-0.75", lambda m: power_law_multigraph(m // 10, m, 0.75, seed=13)),
    ("power-law-0.5", lambda m: power_law_multigraph(m // 10, m, 0.5, seed=14)),
    ("preferential", lambda m: preferential_attachment(m // 10, 10, seed=15, keep_repeats=True)),
    ("grid", _family_grid),
    ("shuffled-ring", lambda m: shuffled_ring_lattice(m // 10, 10, 50, seed=16)),
    ("bipartite", lambda m: bipartite(m * 3 // 40, m // 40, m, seed=17)),
]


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


class Cache:
    """Generated graphs, kept in a folder between runs: their arrays (.npz),
    their int32 files for the workers (.i32) and their text edge lists (.tsv)."""

    def __init__(self, folder: Path):
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)

    def graph(self, key: str, make) -> tuple[Graph, Path]:
        npz, raw = self.folder / f"{key}.npz", self.folder / f"{key}.i32"
        if npz.exists() and raw.exists():
            return Graph.load(npz), raw
        graph = make()
        graph.save(npz)
        write_raw(graph, raw)
        return graph, raw

    def raw_only(self, key: str, make) -> tuple[int, int, Path]:
        """(nodes, edges, file) for a graph needed only as an int32 file."""
        raw = self.folder / f"{key}.i32"
        if not raw.exists():
            write_raw(make(), raw)
        nodes = int(np.fromfile(raw, dtype=np.int32, count=1)[0])
        return nodes, (raw.stat().st_size // 4 - 1) // 2, raw

    def edge_file(self, key: str, make) -> tuple[Graph, Path, Path]:
        graph, raw = self.graph(key, make)
        tsv = self.folder / f"{key}.tsv"
        if not tsv.exists():
            write_edge_list(graph, tsv)
        return graph, raw, tsv
