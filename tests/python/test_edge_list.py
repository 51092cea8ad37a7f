"""Reading edge lists: layouts, labels, headers, errors, and the vectorised
integer reader agreeing with the line-by-line one."""

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from zyrt import edge_list, integer_parser
from zyrt.edge_list import parse_edge_list
from zyrt.errors import InputError
from zyrt.integer_parser import parse_integer_pairs
from zyrt.labels import index_hashable_labels, index_integer_labels


def labelled_edges(data, **options):
    indexed = parse_edge_list(data, "test", **options).indexed
    labels = indexed.label_list()
    return [(labels[u], labels[v]) for u, v in indexed.edges.tolist()]


@pytest.mark.parametrize(
    ("data", "edges"),
    [
        (b"1 2\n2 3\n", [(1, 2), (2, 3)]),
        (b"1\t2\n2\t3", [(1, 2), (2, 3)]),  # no newline at the end
        (b"1,2\n2 , 3\n", [(1, 2), (2, 3)]),
        (b"  1   2  \r\n\r\n2\t 3\r\n", [(1, 2), (2, 3)]),
        (b"# comment\n% comment\n  # indented comment\n1 2\n\n# 5 6\n2 3\n", [(1, 2), (2, 3)]),
        (b"1 2 # a trailing remark is an extra column\n", [(1, 2)]),
        (b"-5 +7\n007 7\n", [(-5, 7), (7, 7)]),  # signs and leading zeros: integer labels
        (b"\xef\xbb\xbf1 2\n", [(1, 2)]),  # a byte order mark
        (b"a b\nb c\n", [("a", "b"), ("b", "c")]),
        (b"1 x\n2 3\n", [("1", "x"), ("2", "3")]),  # one text label makes them all text
        (b"1.0 2.0\n", [("1.0", "2.0")]),
        (b"99999999999999999999 1\n", [("99999999999999999999", "1")]),  # beyond 64 bits
        (b"9223372036854775807 -9223372036854775808\n", [(2**63 - 1, -(2**63))]),
        ('Zoë,Åsa\n"Smith, J",Zoë\n'.encode(), [("Zoë", "Åsa"), ("Smith, J", "Zoë")]),
        (b"1,2\n,,\n3,4\n", [(1, 2), (3, 4)]),  # a line of empty fields
        (b"# R\xe9seau (Latin-1)\na b\n", [("a", "b")]),  # comments may hold any bytes
    ],
)
def test_layouts_and_labels(data, edges):
    assert labelled_edges(data) == edges


@pytest.mark.parametrize(
    ("data", "header", "edges"),
    [
        (b"source target\n1 2\n", "source target", [(1, 2)]),
        (b"# comment\nfrom,to,weight\na,b,0.5\n", "from,to,weight", [("a", "b")]),
        (b"node1 node2\n1 x\n", "node1 node2", [("1", "x")]),
        (b"1 x\n2 3\n", None, [("1", "x"), ("2", "3")]),  # a number on the first line: data
        (b"u v\nx y\n", None, [("u", "v"), ("x", "y")]),  # cannot tell: data
        (b"1 2\n3 4\n", None, [(1, 2), (3, 4)]),
    ],
)
def test_header_is_a_first_line_without_numbers_above_one_with_them(data, header, edges):
    assert parse_edge_list(data, "test").header == header
    assert labelled_edges(data) == edges


def test_header_option_overrides_the_guess():
    assert labelled_edges(b"u v\nx y\n", header=True) == [("x", "y")]
    assert labelled_edges(b"1 2\n3 4\n", header=True) == [(3, 4)]
    assert labelled_edges(b"source target\n1 2\n", header=False) == [("source", "target"), ("1", "2")]
    # the separator is the data's, whatever the header's
    assert labelled_edges(b"source,target\nNew York\tBoston\n", header=True) == [("New", "York")]
    assert labelled_edges(b"source target\nNew York,Boston\n", header=True) == [("New York", "Boston")]
    with pytest.raises(InputError, match="^test has no edges$"):
        parse_edge_list(b"source target\n", "test", header=True)


def test_extra_columns_are_reported_once_the_labels_are_read():
    assert parse_edge_list(b"1 2 0.5\n2 3\n", "test").has_extra_columns
    assert parse_edge_list(b"a b 0.5\n", "test").has_extra_columns
    assert not parse_edge_list(b"1,2,\n", "test").has_extra_columns


def test_labels_get_ids_in_order_of_first_appearance():
    indexed = parse_edge_list(b"30 10\n10 20\n20 30\n5 5\n", "test").indexed
    assert indexed.label_list() == [30, 10, 20, 5]
    assert indexed.edges.tolist() == [[0, 1], [1, 2], [2, 0], [3, 3]]
    assert indexed.edges.dtype == np.int32


@pytest.mark.parametrize(
    ("data", "message"),
    [
        (b"", "test has no edges"),
        (b"# nothing\n\n", "test has no edges"),
        (b"1 2\n3\n", "test, line 2: expected two node labels: '3'"),
        (b"# c\n1 2\n\n4 5\n6\n", "test, line 5: expected two node labels: '6'"),
        (b"a b\nc\n", "test, line 2: expected two node labels: 'c'"),
        (b"1,,2\n", "test, line 1: expected two node labels: '1,,2'"),
        (b"1,2\n3,\n", "test, line 2: expected two node labels: '3,'"),
        (b"source target\n1 2\n3\n", "test, line 3: expected two node labels: '3'"),
        (b"1 2\n\xff\xfe 3\n", "test, line 2 is not UTF-8 text: b'\\xff\\xfe 3'"),
        (b'"a,b\n', "test, line 1: unexpected end of data: '\"a,b'"),
    ],
)
def test_unusable_input_names_the_line(data, message):
    with pytest.raises(InputError) as raised:
        parse_edge_list(data, "test")
    assert str(raised.value) == message


def test_long_lines_are_shortened_in_messages():
    with pytest.raises(InputError, match=r"'x{80}'\.\.\.$"):
        parse_edge_list(b"1 2\n" + b"x" * 500 + b"\n", "test")


# The vectorised reader must give exactly what the line-by-line reader gives,
# or give up. Lines are built from integer labels with every kind of spacing,
# comment and extra column, in both separator styles.
_label = st.integers(min_value=-(10**18) + 1, max_value=10**18 - 1) | st.integers(0, 50)
_blank = st.sampled_from(["", " ", "\t", "  \t", "\r"])


@st.composite
def _integer_edge_list(draw):
    comma = draw(st.booleans())
    lines = []
    for u, v in draw(st.lists(st.tuples(_label, _label), min_size=1, max_size=40)):
        before, after = draw(_blank), draw(_blank)
        separator = (
            draw(st.sampled_from([",", " ,", ", "])) if comma else draw(st.sampled_from([" ", "\t", " \t "]))
        )
        # (a leading zero must not take a label past the 18 digits read here)
        u_text = draw(st.sampled_from(["{}", "+{}", "0{}"])).format(u) if 0 <= u < 10**17 else str(u)
        extra = draw(st.sampled_from(["", separator + "0.5", separator + "w" + separator + "x"]))
        lines.append(f"{before}{u_text}{separator}{v}{extra}{after}")
        lines += draw(st.sampled_from([[], [""], ["# note"], ["  % note"]]))
    return ("\n".join(lines) + draw(st.sampled_from(["", "\n"]))).encode(), comma


@settings(max_examples=300, deadline=None)
@given(_integer_edge_list(), st.sampled_from([1, 7, 64, 1 << 20]))
def test_vectorised_reader_agrees_with_line_by_line_reader(generated, block_bytes):
    data, comma = generated
    integer_parser.BLOCK_BYTES, saved = block_bytes, integer_parser.BLOCK_BYTES
    try:
        fast = parse_integer_pairs(data, 0, comma)
    finally:
        integer_parser.BLOCK_BYTES = saved
    assert fast is not None
    slow, _ = edge_list._read_line_by_line(data, edge_list._Layout(comma, None, 0, 1), "test")
    labels = slow.label_list()
    assert fast.pairs.tolist() == [[labels[u], labels[v]] for u, v in slow.edges.tolist()]
    assert fast.has_extra_columns == (b"0.5" in data or b"w" in data)


@pytest.mark.parametrize(
    "data",
    [b"1 x\n", b"1\n", b"1 2\n3\n", b"1 2.0\n", b'"1" 2\n', b"1 1234567890123456789\n", b"- 2\n", b"1 2\f\n"],
)
def test_vectorised_reader_gives_up_on_anything_else(data):
    assert parse_integer_pairs(data, 0, False) is None


@pytest.mark.parametrize("data", [b"1,,2\n", b"1 2,3\n", b",1,2\n", b"1\n"])
def test_vectorised_reader_with_commas_wants_two_whole_fields(data):
    assert parse_integer_pairs(data, 0, True) is None


_wide_or_narrow = st.integers(-(2**62), 2**62) | st.integers(-3, 40)


@settings(max_examples=200, deadline=None)
@given(st.lists(st.tuples(_wide_or_narrow, _wide_or_narrow), min_size=1, max_size=30))
def test_integer_labels_map_like_hashable_labels(edges):
    """The table and sorting paths for integer labels agree with the plain
    dictionary in order of first appearance."""
    pairs = np.array(edges, dtype=np.int64)
    by_integers = index_integer_labels(pairs)
    by_hashables = index_hashable_labels(map(tuple, pairs.tolist()))
    assert by_integers.edges.tolist() == by_hashables.edges.tolist()
    assert by_integers.label_list() == by_hashables.label_list()
