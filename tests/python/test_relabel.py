"""Partition.relabel_like and the command's --relabel-like: community
numbers that carry over from an earlier partition, by the stated greedy
matching, checked against a plain statement of its rules."""

import json
from collections import Counter

import igraph
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import zyrt
from command_line import run_zyrt
from zyrt._impl.result_rows import labels_like, read_result_rows

CLUB = zyrt.karate_club()
CUT = [edge for edge in CLUB.edges if edge != (1, 5)]  # one friendship fewer


def reference_numbers(new, old):
    """The rules, one at a time: pairs by overlap (most first), then by the
    size of the two communities together (fewer first), then by the new
    number, then by the earlier number; a pair is matched when both sides are
    free; the rest take numbers above every earlier one, in their order."""
    new_sizes, old_sizes = Counter(new.values()), Counter(old.values())
    overlap = Counter((community, old[node]) for node, community in new.items() if node in old)
    pairs = sorted(overlap, key=lambda pair: (-overlap[pair], new_sizes[pair[0]] + old_sizes[pair[1]], *pair))
    number, used = {}, set()
    for community, earlier in pairs:
        if community not in number and earlier not in used:
            number[community] = earlier
            used.add(earlier)
    following = max(old.values(), default=-1) + 1
    for community in sorted(new_sizes):
        if community not in number:
            number[community] = following
            following += 1
    return {node: number[community] for node, community in new.items()}


def test_one_edge_fewer_keeps_the_numbers_of_the_communities_that_stay():
    """Without relabelling, the merge of two small communities shifts the
    numbers of the three after them: 14 of 34 members keep their number,
    although the partitions agree to NMI 0.97."""
    before, after = zyrt.detect(CLUB.edges), zyrt.detect(CUT)
    assert round(zyrt.compare(before, after), 2) == 0.97
    assert sum(before.membership[node] == after.membership[node] for node in before.nodes) == 14

    relabelled = after.relabel_like(before)
    kept = [node for node in before.nodes if before.membership[node] == relabelled.membership[node]]
    assert sorted(set(before.nodes) - set(kept)) == [5, 11]  # community {5, 11} merged into {6, 7, 17}
    assert relabelled.membership[5] == relabelled.membership[6] == before.membership[6] == 2
    assert sorted(set(relabelled.labels.tolist())) == [0, 2, 3, 4, 5]  # 1 is left unused
    assert relabelled == after and relabelled.modularity == after.modularity
    assert len(relabelled) == 5 and relabelled.sizes == [12, 5, 9, 4, 4]
    assert relabelled.communities == [after.communities[number] for number in (0, 1, 2, 3, 4)]


@pytest.mark.parametrize(
    ("new", "old", "expected"),
    [
        # equal overlaps (2): the pair of fewer nodes together wins ({a, b, g, h} with {g, h}, not the
        # lower number of {a, b, c, d}, whose c and d are gone)
        (
            [("a", "b"), ("a", "g"), ("a", "h"), ("b", "g"), ("b", "h"), ("g", "h")],
            {"a": 0, "b": 0, "c": 0, "d": 0, "g": 1, "h": 1},
            {"a": 1, "b": 1, "g": 1, "h": 1},
        ),
        # all equal: the lower number here first, matched to the lower earlier number
        ([("a", "c"), ("b", "d")], {"a": 7, "b": 3, "c": 3, "d": 7}, {"a": 3, "c": 3, "b": 7, "d": 7}),
        # a new community numbers above every earlier number, that of a node gone since included
        ([("a", "b"), ("c", "d")], {"a": 4, "b": 4, "gone": 9}, {"a": 4, "b": 4, "c": 10, "d": 10}),
        # nothing in common: new numbers from 0
        ([("a", "b"), ("c", "d")], {}, {"a": 0, "b": 0, "c": 1, "d": 1}),
    ],
)
def test_tie_rules(new, old, expected):
    partition = zyrt.detect(new)
    assert reference_numbers(partition.membership, old) == expected
    assert partition.relabel_like(old).membership == expected


@st.composite
def _two_versions(draw):
    nodes = draw(st.integers(1, 14))
    node = st.integers(0, nodes - 1)
    edges = draw(st.lists(st.tuples(node, node), min_size=1, max_size=3 * nodes))
    earlier_nodes = draw(st.lists(st.integers(0, nodes + 4), unique=True, max_size=nodes + 4))
    numbers = st.one_of(st.integers(0, 4), st.integers(0, 2**62))
    return edges, {node: draw(numbers) for node in earlier_nodes}


@settings(max_examples=300, deadline=None)
@given(_two_versions(), st.sampled_from(["mapping", "partition", "sets"]))
def test_relabelling_follows_the_rules(versions, form):
    edges, old = versions
    partition = zyrt.detect(edges, max_iter=1)
    if form == "sets":
        groups = sorted(set(old.values()))
        old = {node: groups.index(number) for node, number in old.items()}
        previous = [{node for node, number in old.items() if number == group} for group in range(len(groups))]
    elif form == "partition" and old:
        as_edges = [(node, node) for node in old]  # each node alone
        earlier = zyrt.detect(as_edges, max_iter=0)
        old = earlier.membership
        previous = earlier
    else:
        previous = old
    relabelled = partition.relabel_like(previous)
    assert relabelled.membership == reference_numbers(partition.membership, old)
    assert relabelled == partition and hash(relabelled) == hash(partition)
    assert list(relabelled.membership) == list(partition.membership)  # the same order of nodes
    assert sorted(map(sorted, relabelled.communities)) == sorted(map(sorted, partition.communities))
    numbers = sorted(set(relabelled.labels.tolist()))
    assert [sorted(community) for community in relabelled] == [
        sorted(node for node, number in relabelled.membership.items() if number == wanted) for wanted in numbers
    ]
    assert relabelled.relabel_like(relabelled).membership == relabelled.membership


def test_a_relabelled_partition_converts_with_its_numbers():
    relabelled = zyrt.detect(CUT).relabel_like(zyrt.detect(CLUB.edges))
    frame = relabelled.to_pandas()
    assert dict(zip(frame["node"], frame["community"], strict=True)) == relabelled.membership
    graph = igraph.Graph.TupleList(CUT)
    clustering = relabelled.to_igraph(graph)
    assert dict(zip(graph.vs["name"], clustering.membership, strict=True)) == relabelled.membership
    assert relabelled.to_networkit().getVector() == relabelled.labels.tolist()


@pytest.mark.parametrize(
    ("previous", "error", "message"),
    [
        ({1: "Mr. Hi"}, ValueError, "by whole numbers from 0, not 'Mr. Hi'"),
        ({1: -1}, ValueError, "must not be negative: -1"),
        ({1: True}, ValueError, "not True"),
        ({1: 2**63}, ValueError, "below 2\\*\\*63"),
        ([0, 1, 1], ValueError, r"which it does not hold: give the earlier partition as a Partition, a mapping"),
        ("ab", TypeError, "expected a Partition"),
    ],
)
def test_relabel_like_refuses_what_has_no_numbers(previous, error, message):
    with pytest.raises(error, match=message):
        zyrt.detect(CUT).relabel_like(previous)


def test_numbers_leave_room_for_new_ones():
    with pytest.raises(ValueError, match="no room for new ones"):
        zyrt.detect([(1, 2), (3, 4)]).relabel_like({1: 2**63 - 1})


# --- The command -----------------------------------------------------------


def _rows(text):
    return {node: int(community) for node, community in (line.split("\t") for line in text.splitlines())}


@pytest.mark.parametrize("earlier_format", ["tsv", "csv", "json"])
def test_command_relabels_like_its_own_earlier_rows(tmp_path, earlier_format):
    (tmp_path / "cut.txt").write_text("".join(f"{u} {v}\n" for u, v in CUT))
    assert run_zyrt("-q", "-o", f"before.{earlier_format}", cwd=tmp_path).returncode == 0  # the karate club
    result = run_zyrt("cut.txt", "--relabel-like", f"before.{earlier_format}", "--stats", "stats.json", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    expected = zyrt.detect(CUT).relabel_like(zyrt.detect(CLUB.edges)).membership
    assert _rows(result.stdout) == {str(node): number for node, number in expected.items()}
    assert (
        f"  relabelled   like 'before.{earlier_format}': 5 of 5 communities took an earlier number; "
        "32 of the 34 nodes in both kept theirs"
    ) in result.stderr.splitlines()
    stats = json.loads((tmp_path / "stats.json").read_text())
    assert stats["relabelled"] == {
        "like": f"before.{earlier_format}",
        "communities_matched": 5,
        "nodes_in_both": 34,
        "nodes_kept": 32,
    }
    assert stats["community_summary"]["community"] == [0, 2, 3, 4, 5]


def test_command_relabels_text_labels_that_csv_quotes(tmp_path):
    """Labels with commas, quotes, blanks around them, a leading '#' or a line
    separator of Unicode's read back as written, and the rows file may be
    the output being replaced."""
    labels = ["a,b", 'say "hi"', " padded ", "#tag", "line\u2028sep", "plain"]
    edges = [(labels[0], labels[1]), (labels[1], labels[2]), (labels[2], labels[0])]
    edges += [(labels[3], labels[4]), (labels[4], labels[5]), (labels[5], labels[3])]
    (tmp_path / "graph.csv").write_text("".join(f"{_quoted(u)},{_quoted(v)}\n" for u, v in edges))
    earlier = {label: 7 if position < 3 else 3 for position, label in enumerate(labels)}
    with open(tmp_path / "communities.csv", "w", newline="") as file:
        file.write("node,community\n" + "".join(f"{_quoted(label)},{number}\n" for label, number in earlier.items()))
    result = run_zyrt("graph.csv", "-o", "communities.csv", "--relabel-like", "communities.csv", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    rows = read_result_rows(str(tmp_path / "communities.csv"))
    assert dict(zip(rows.nodes, rows.numbers.tolist(), strict=True)) == earlier


def _quoted(label):
    """A CSV field that holds label, whatever it holds."""
    return '"' + label.replace('"', '""') + '"'


def test_rows_of_every_format_read_back(tmp_path):
    pretty = tmp_path / "pretty.json"
    pretty.write_text(json.dumps([{"node": 5, "community": 1}, {"community": 0, "node": "x"}], indent=2))
    rows = read_result_rows(str(pretty))
    assert rows.nodes == [5, "x"] and rows.numbers.tolist() == [1, 0]
    assert read_result_rows(str(_written(tmp_path, "empty.json", "[\n]\n"))).nodes == []
    tsv = _written(tmp_path, "crlf.tsv", "a b\t2\r\n\n7\t0\r\n")
    rows = read_result_rows(str(tsv))
    assert rows.nodes == ["a b", "7"] and rows.numbers.tolist() == [2, 0]
    split = _written(tmp_path, "split.json", '[\n{"node": "a",\n "community": 3},\n{"node": 5, "community": 0}\n]\n')
    assert read_result_rows(str(split)).numbers.tolist() == [3, 0]


@pytest.mark.parametrize(
    ("nodes", "labels", "rows"),
    [
        (["7", "-3", "007", 4], [7, -3, 7, 4], [0, 1, 2, 3]),  # all at once
        (["7", "x", "-3", 4, str(2**64), "--4", "1-2", "-", " 5"], [7, -3, 4], [0, 2, 3]),  # one at a time
        (["1", str(2**63)], [1], [0]),
    ],
)
def test_rows_nodes_as_integer_labels(nodes, labels, rows):
    found, kept = labels_like(nodes, integer_labels=True)
    assert (found.tolist(), kept.tolist()) == (labels, rows)
    assert labels_like(nodes, integer_labels=False)[0] == [str(node) for node in nodes]


def _written(folder, name, text):
    path = folder / name
    path.write_bytes(text.encode())
    return path


@pytest.mark.parametrize(
    ("content", "message"),
    [
        ("1\t0\n2 0\n", "'earlier.txt', line 2: expected a node, a tab and its community number: '2 0'"),
        ("1\t0\n2\tx\n", "'earlier.txt', line 2: a community number must be a whole number from 0: 'x'"),
        ("1\t0\n2\t-1\n", "a community number must be a whole number from 0"),
        ("1\t0\n1\t1\n", "'earlier.txt': node 1 is listed twice"),
        ("node,community\n1,0\n2,0,5\n", "'earlier.txt', line 3: expected a node and its community number"),
        ('[\n  {"node": 1, "community": 0}\n  {"node": 2}\n]\n', "not JSON: expected ',' or ']' after a row"),
        ('[{"node": 1, "group": 0}]', 'expected {"node": ..., "community": ...}'),
        ('[{"node": [1], "community": 0}]', "a node label must be text or an integer, not [1]"),
        ('[{"node": 1, "community": 0}] x', "more after the closing ']'"),
        ('[\n  {"node": 1, "community": -4}\n]\n', "a community number must be a whole number from 0: -4"),
        ('[\n  {"node": 1, "community": true}\n]\n', "a community number must be a whole number from 0: True"),
        ("1\t0\n\n2\t00\n3\t1e3\n", "'earlier.txt', line 4: a community number must be a whole number from 0: '1e3'"),
        (f"1\t{2**63}\n", "a community number must be a whole number from 0"),
        ('[{"node": 1, "community": 0', "not JSON"),
        (b"\xff\xfe1\t0\n", "'earlier.txt': byte 0 is not UTF-8 text"),
    ],
)
def test_command_refuses_rows_it_cannot_read(tmp_path, content, message):
    (tmp_path / "graph.txt").write_text("1 2\n2 3\n")
    path = tmp_path / "earlier.txt"
    path.write_bytes(content if isinstance(content, bytes) else content.encode())
    result = run_zyrt("graph.txt", "--relabel-like", "earlier.txt", cwd=tmp_path)
    assert result.returncode == 1 and result.stdout == ""
    assert result.stderr.startswith("zyrt: error: ") and message in result.stderr, result.stderr


def test_command_refuses_a_missing_rows_file_before_the_work(tmp_path):
    (tmp_path / "graph.txt").write_text("1 2\n")
    result = run_zyrt("graph.txt", "-o", "out.tsv", "--relabel-like", "missing.tsv", cwd=tmp_path)
    assert (result.returncode, result.stderr) == (1, "zyrt: error: cannot read 'missing.tsv': no such file\n")
    assert not (tmp_path / "out.tsv").exists()
