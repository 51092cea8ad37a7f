"""Reading edge lists: layouts, labels, headers, errors, the same result on
every thread count, and a small Python model of the rules agreeing with the
native reader."""

import bz2
import gzip
import io
import lzma
import os
import re
import threading

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from zyrt import _native
from zyrt._impl.edge_list import first_label_unfit_for_tsv, parse_edge_list
from zyrt._impl.errors import InputError
from zyrt._impl.reading import read_edge_list


def labelled_edges(data, **options):
    edge_list = parse_edge_list(data, "test", **options)
    labels = edge_list.indexed.label_list()
    return [(labels[u], labels[v]) for u, v in edge_list.edges.tolist()]


@pytest.mark.parametrize(
    ("data", "edges"),
    [
        (b"1 2\n2 3\n", [(1, 2), (2, 3)]),
        (b"1\t2\n2\t3", [(1, 2), (2, 3)]),  # no line end at the end
        (b"1,2\n2 , 3\n", [(1, 2), (2, 3)]),
        (b"  1   2  \r\n\r\n2\t 3\r\n", [(1, 2), (2, 3)]),
        (b"1 2\r2 3\r", [(1, 2), (2, 3)]),  # CR alone ends a line
        (b"1 2\r\n2 3\r3 4\n\r\n\r4 5", [(1, 2), (2, 3), (3, 4), (4, 5)]),
        (b"# comment\n% comment\n  # indented comment\n1 2\n\n# 5 6\n2 3\n", [(1, 2), (2, 3)]),
        (b"1 2 # a trailing remark is an extra column\n", [(1, 2)]),
        (b"-5 +7\n007 7\n", [(-5, 7), (7, 7)]),  # signs and leading zeros: integer labels
        (b"\xef\xbb\xbf1 2\n", [(1, 2)]),  # a byte order mark
        (b"a b\nb c\n", [("a", "b"), ("b", "c")]),
        (b"1 x\n2 3\n007 7\n", [("1", "x"), ("2", "3"), ("007", "7")]),  # one text label makes all text
        (b"1.0 2.0\n", [("1.0", "2.0")]),
        (b"99999999999999999999 1\n", [("99999999999999999999", "1")]),  # beyond 64 bits
        (b"9223372036854775807 -9223372036854775808\n", [(2**63 - 1, -(2**63))]),
        (b"0000000000000000000000000000001 -0\n", [(1, 0)]),
        ('Zoë,Åsa\n"Smith, J",Zoë\n'.encode(), [("Zoë", "Åsa"), ("Smith, J", "Zoë")]),
        (b'"1","2"\n', [(1, 2)]),  # quoted integers are integers
        (b'a, "b c" ,d\n', [("a", "b c")]),  # blanks around quotes are not part of the field
        (b'"say ""hi""",x\n', [('say "hi"', "x")]),
        (b'" a ",a\n', [(" a ", "a")]),  # inside quotes, blanks belong to the label
        (b'a"b,c\n', [('a"b', "c")]),  # a quote inside an unquoted field is a character
        (b"1,2\n,,\n3,4\n", [(1, 2), (3, 4)]),  # a line of empty fields
        (b"# R\xe9seau (Latin-1)\na b\n", [("a", "b")]),  # comments may hold any bytes
        # With tabs, fields split at tabs only: a space belongs to the label.
        (b"Jon Snow\tArya Stark\nArya Stark\tSansa\n", [("Jon Snow", "Arya Stark"), ("Arya Stark", "Sansa")]),
        (b" a b \t c \t\t d\n", [("a b", "c")]),
        (b"1\t\t2\n", [(1, 2)]),  # a run of tabs separates like one
    ],
)
def test_layouts_and_labels(data, edges):
    assert labelled_edges(data) == edges


@pytest.mark.parametrize(
    ("data", "header", "possible_header", "edges"),
    [
        (b"source target\n1 2\n", "source target", None, [(1, 2)]),
        (b"# comment\nfrom,to,weight\na,b,0.5\n", "from,to,weight", None, [("a", "b")]),
        (b"node1 node2\n1 x\n", "node1 node2", None, [("1", "x")]),
        (b"1 x\n2 3\n", None, None, [("1", "x"), ("2", "3")]),  # a number on the first line: data
        (b"1 2\n3 4\n", None, None, [(1, 2), (3, 4)]),
        # Column names mark a header above text labels too.
        (b"source,target\nann,bob\n", "source,target", None, [("ann", "bob")]),
        (b"Source\tTarget\nJon Snow\tArya\n", "Source\tTarget", None, [("Jon Snow", "Arya")]),
        (b"src dst\na b\n", "src dst", None, [("a", "b")]),
        # No number on either line: kept as an edge, and reported.
        (b"u v\nx y\n", None, "u v", [("u", "v"), ("x", "y")]),
        (b"  name,friend \r\nann,bob\r\n", None, "name,friend", [("name", "friend"), ("ann", "bob")]),
        (b"u v\n", None, None, [("u", "v")]),  # a single line is the only edge
    ],
)
def test_header_guess_says_what_it_did(data, header, possible_header, edges):
    edge_list = parse_edge_list(data, "test")
    assert (edge_list.header, edge_list.possible_header) == (header, possible_header)
    assert labelled_edges(data) == edges


def test_header_option_overrides_the_guess():
    assert labelled_edges(b"u v\nx y\n", header=True) == [("x", "y")]
    assert parse_edge_list(b"u v\nx y\n", "test", header=True).possible_header is None
    assert labelled_edges(b"1 2\n3 4\n", header=True) == [(3, 4)]
    assert labelled_edges(b"source target\n1 2\n", header=False) == [("source", "target"), ("1", "2")]
    # the separator is the data's, whatever the header's
    assert labelled_edges(b"source,target\nNew York\tBoston\n", header=True) == [("New York", "Boston")]
    assert labelled_edges(b"source target\nNew York,Boston\n", header=True) == [("New York", "Boston")]
    assert labelled_edges(b'"a,b\n1 2\n', header=True) == [(1, 2)]  # a header is not parsed
    with pytest.raises(InputError, match=r"^test has no edges$"):
        parse_edge_list(b"source target\n", "test", header=True)


def test_extra_columns_are_reported_once_the_labels_are_read():
    assert parse_edge_list(b"1 2 0.5\n2 3\n", "test").has_extra_columns
    assert parse_edge_list(b"a b 0.5\n", "test").has_extra_columns
    assert parse_edge_list(b"a\tb\tw\n", "test").has_extra_columns
    assert not parse_edge_list(b"1,2,\n", "test").has_extra_columns
    assert not parse_edge_list(b"1\t2\t\n", "test").has_extra_columns


def test_labels_get_ids_in_order_of_first_appearance():
    edge_list = parse_edge_list(b"30 10\n10 20\n20 30\n5 5\n", "test")
    assert edge_list.indexed.label_list() == [30, 10, 20, 5]
    assert edge_list.edges.tolist() == [[0, 1], [1, 2], [2, 0], [3, 3]]
    assert edge_list.edges.dtype == np.int32 and edge_list.edges.shape == (4, 2)
    assert edge_list.label_table.dtype == np.int64
    # Labels beyond the direct lookup table (negative, huge) keep the same order.
    edge_list = parse_edge_list(b"5 -1\n4611686018427387904 5\n-1 3\n", "test")
    assert edge_list.indexed.label_list() == [5, -1, 2**62, 3]
    assert edge_list.edges.tolist() == [[0, 1], [2, 0], [1, 3]]


def test_text_labels_stay_native_until_asked_for():
    edge_list = parse_edge_list("b a\nc b\nÅsa c\n".encode(), "test")
    table = edge_list.label_table
    assert isinstance(table, _native.TextLabels)
    assert len(table) == 4 and table[0] == "b" and table[-1] == "Åsa" and list(table) == ["b", "a", "c", "Åsa"]
    with pytest.raises(IndexError):
        table[4]
    assert list(_native.TextLabels(["x", "ÿ"])) == ["x", "ÿ"]
    assert edge_list.labels == ["b", "a", "c", "Åsa"] and edge_list.node_count == 4


@pytest.mark.parametrize(
    ("data", "message"),
    [
        (b"", "test has no edges"),
        (b"# nothing\n\n", "test has no edges"),
        (b" \r\n\t\r \n", "test has no edges"),
        (b"1 2\n3\n", "test, line 2: expected two node labels: '3'"),
        (b"# c\n1 2\n\n4 5\n6\n", "test, line 5: expected two node labels: '6'"),
        (b"# c\r1 2\r\r\n4 5\r6\r", "test, line 5: expected two node labels: '6'"),  # lines counted at CR too
        (b"a b\nc\n", "test, line 2: expected two node labels: 'c'"),
        (b"1,,2\n", "test, line 1: expected two node labels: '1,,2'"),
        (b"1,2\n3,\n", "test, line 2: expected two node labels: '3,'"),
        (b"a\tb\nc d\n", "test, line 2: expected two node labels: 'c d'"),  # tabs separate, not spaces
        (b"source target\n1 2\n3\n", "test, line 3: expected two node labels: '3'"),
        (b"1 2\n\xff\xfe 3\n", "test, line 2 is not UTF-8 text: b'\\xff\\xfe 3'"),
        (b"1 2\n\xed\xa0\x80 3\n", "test, line 2 is not UTF-8 text: b'\\xed\\xa0\\x80 3'"),  # a surrogate
        (b'"a,b\n', "test, line 1: unexpected end of data: '\"a,b'"),
        (b'1,2\n"a"b,c\n', "test, line 2: ',' expected after '\"': '\"a\"b,c'"),
        (b'1,2\n"a\nb",c\n', "test, line 2: unexpected end of data: '\"a'"),  # quotes end at the line end
        (
            b"1 2\n3 4\x00\n",
            "test is not text: line 2 holds a NUL byte (as UTF-16 text without a byte order mark does: "
            "save it as UTF-8)",
        ),
        ("1 2\n".encode("utf-16-le"), "test is not text: line 1 holds a NUL byte"),
        ("1 2\n".encode("utf-16"), "test is UTF-16 text: save it as UTF-8"),
        ("1 2\n".encode("utf-32"), "test is UTF-32 text: save it as UTF-8"),
    ],
)
def test_unusable_input_names_the_line(data, message):
    with pytest.raises(InputError) as raised:
        parse_edge_list(data, "test")
    assert str(raised.value).startswith(message)


def test_long_lines_are_shortened_in_messages():
    with pytest.raises(InputError, match=r"'x{80}'\.\.\.$"):
        parse_edge_list(b"1 2\n" + b"x" * 500 + b"\n", "test")


@pytest.mark.parametrize(
    ("data", "limits", "message"),
    [
        (b"1 2\n2 3\n3 1\n", {"max_edges": 2}, ": 3 edges is more than the detector's limit of 2"),
        (b"a b\nb c\nc d\n", {"max_edges": 2}, ": 3 edges is more than the detector's limit of 2"),
        (b"1 2\n2 3\n3 4\n", {"max_nodes": 3}, ": 4 distinct nodes is more than the detector's limit of 3"),
        (b"a b\nb c\nc d\n", {"max_nodes": 3}, ": 4 distinct nodes is more than the detector's limit of 3"),
        # A bad line comes first, and the edge limit before the node limit.
        (b"1 2\n2 3\n3 4\n5\n", {"max_edges": 1, "max_nodes": 1}, ", line 4: expected two node labels"),
        (b"1 2\n2 3\n3 4\n", {"max_edges": 2, "max_nodes": 1}, ": 3 edges is more than"),
    ],
)
@pytest.mark.parametrize("threads", [1, 3])
def test_limits_of_the_detector(data, limits, message, threads):
    with pytest.raises(_native.ReadError) as raised:
        _native.read_edge_list(data, threads=threads, min_block_bytes=1, **limits)
    assert raised.value.args[0].startswith(message)


def test_files_paths_and_compression(tmp_path):
    data = b"source\ttarget\nann\tbob\nbob\tcy\n"
    expected = [["ann", "bob"], ["bob", "cy"]]
    plain = tmp_path / "plain.tsv"
    plain.write_bytes(data)
    for path, compressed in [
        ("g.gz", gzip.compress(data)),
        ("g.bz2", bz2.compress(data)),
        ("g.txt", lzma.compress(data)),
    ]:
        (tmp_path / path).write_bytes(compressed)
    for source in [plain, str(plain), tmp_path / "g.gz", tmp_path / "g.bz2", tmp_path / "g.txt"]:
        edge_list = read_edge_list(source)
        assert np.asarray(edge_list.labels)[edge_list.edges].tolist() == expected, source
        assert edge_list.header == "source\ttarget"
    assert read_edge_list(plain).name == repr(str(plain))
    with open(plain, "rb") as file:
        file.readline()  # a file already read from is read from where it stands
        assert read_edge_list(file, header=False).labels == ["ann", "bob", "cy"]
    assert read_edge_list(io.BytesIO(gzip.compress(data))).labels == ["ann", "bob", "cy"]
    assert read_edge_list(io.BytesIO(data)).name == "the input"
    empty = tmp_path / "empty.txt"
    empty.write_bytes(b"")
    with pytest.raises(InputError, match=r"^'.*empty\.txt' has no edges$"):
        read_edge_list(empty)
    with pytest.raises(InputError, match=r"^cannot read '.*missing': no such file$"):
        read_edge_list(tmp_path / "missing")
    (tmp_path / "broken.gz").write_bytes(gzip.compress(data)[:20])
    with pytest.raises(InputError, match=r"^'.*broken\.gz' is not a valid gzip file"):
        read_edge_list(tmp_path / "broken.gz")


def test_matrix_market_files_are_recognised_by_their_first_line():
    data = b"%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n"
    edge_list = parse_edge_list(data, "test")
    assert edge_list.format == "Matrix Market"
    assert edge_list.edges.tolist() == [[1, 0], [2, 1]] and edge_list.labels.tolist() == [1, 2, 3]


def test_labels_unfit_for_tsv():
    assert first_label_unfit_for_tsv(parse_edge_list(b'a,b\n"c\td",e\n', "test").label_table) == 2
    assert first_label_unfit_for_tsv(parse_edge_list(b"a b\nc d\n", "test").label_table) is None
    assert first_label_unfit_for_tsv(["a", "b\nc"]) == 1
    assert first_label_unfit_for_tsv(np.arange(3)) is None


def test_thread_count_is_checked():
    for threads in (0, -1, 1.5, True):
        with pytest.raises(ValueError, match="threads must be a whole number from 1 on"):
            parse_edge_list(b"1 2\n", "test", threads=threads)
    assert parse_edge_list(b"1 2\n", "test", threads=10**30).edges.tolist() == [[0, 1]]


def test_reads_from_a_pipe(tmp_path):
    fifo = tmp_path / "edges.fifo"
    os.mkfifo(fifo)
    writer = threading.Thread(target=lambda: fifo.write_bytes(gzip.compress(b"a b\nb c\n")))
    writer.start()
    try:
        assert read_edge_list(fifo).labels == ["a", "b", "c"]
    finally:
        writer.join()


# ---------------------------------------------------------------------------
# A small Python model of the reading rules, and generated inputs on which
# the native reader, on any number of threads and with blocks as small as a
# byte, must give exactly what the model gives.

_BLANKS = " \t\v\f"
_NUMBER = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?")
_INTEGER = re.compile(r"[+-]?[0-9]+")
_END_NAMES = {("source", "target"), ("source", "destination"), ("src", "dst"), ("from", "to")}
_END_NAMES |= {("node1", "node2"), ("node_1", "node_2")}


class ModelError(Exception):
    pass


def _model_fields(text, separator):
    if separator == "blanks":
        return [field for field in re.split(f"[{_BLANKS}]+", text) if field]
    if separator == "tabs":
        return [field.strip(_BLANKS) for field in text.split("\t") if field.strip(_BLANKS)]
    fields, i = [], 0
    while True:
        while i < len(text) and text[i] in _BLANKS:
            i += 1
        if text[i : i + 1] == '"':
            field, i = "", i + 1
            while True:
                quote = text.find('"', i)
                if quote < 0:
                    raise ModelError("unexpected end of data")
                field += text[i:quote]
                if text[quote + 1 : quote + 2] == '"':
                    field, i = field + '"', quote + 2
                    continue
                i = quote + 1
                break
            while i < len(text) and text[i] in _BLANKS:
                i += 1
            if i < len(text) and text[i] != ",":
                raise ModelError("',' expected after '\"'")
        else:
            comma = text.find(",", i)
            comma = len(text) if comma < 0 else comma
            field, i = text[i:comma].strip(_BLANKS), comma
        fields.append(field)
        if i >= len(text):
            return fields
        i += 1


def _model_separator(text):
    return "comma" if "," in text else "tabs" if "\t" in text else "blanks"


def model_read(data, header=None):
    """(pairs of labels, has_extra_columns, header, possible_header), or
    ModelError("line N: ...") for the first error in input order."""
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        raise ModelError("is UTF-16 text")
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    content = []  # (line number, bytes) of the lines with content
    separators = {}  # the separator of each, told by the line without its leading blanks
    for number, raw in enumerate(re.split(rb"\r\n|\r|\n", data), start=1):
        stripped = raw.strip(_BLANKS.encode())
        if stripped and stripped[:1] not in b"#%":
            content.append((number, stripped))
            separators[number] = _model_separator(raw.lstrip(_BLANKS.encode()).decode("utf-8", "replace"))

    def text_of(number, line):
        try:
            return line.decode("utf-8")
        except UnicodeDecodeError:
            raise ModelError(f"line {number} is not UTF-8 text") from None

    def fields_of(number, line, separator=None):
        text = text_of(number, line)
        try:
            return _model_fields(text, separator or separators[number])
        except ModelError as error:
            raise ModelError(f"line {number}: {error}") from None

    possible = None
    if content and header is None:
        first = fields_of(*content[0])
        second = fields_of(*content[1])[: len(first)] if len(content) > 1 else []
        if any(_NUMBER.fullmatch(field) for field in first):
            header = False
        elif tuple(field.lower() for field in first[:2]) in _END_NAMES or any(_NUMBER.fullmatch(f) for f in second):
            header = True
        else:
            header, possible = False, text_of(*content[0]) if len(content) > 1 else None
    dropped = text_of(*content[0]) if header and content else None
    lines = content[1:] if header else content
    separator = separators[lines[0][0]] if lines else "blanks"
    pairs, extra = [], False
    for number, line in lines:
        fields = fields_of(number, line, separator)
        if not any(fields):
            continue
        if len(fields) < 2 or not fields[0] or not fields[1]:
            raise ModelError(f"line {number}: expected two node labels")
        pairs.append((fields[0], fields[1]))
        extra = extra or any(fields[2:])
    if not pairs:
        raise ModelError("has no edges")
    flat = [label for pair in pairs for label in pair]
    if all(_INTEGER.fullmatch(label) and -(2**63) <= int(label) < 2**63 for label in flat):
        flat = [int(label) for label in flat]
    return list(zip(flat[0::2], flat[1::2], strict=True)), extra, dropped, possible


def native_read(data, threads, header=None):
    try:
        result = _native.read_edge_list(data, header=header, threads=threads, min_block_bytes=1)
    except _native.ReadError as error:
        return ("error", error.args)
    labels = result["labels"]
    labels = labels.tolist()  # an array of integers, or the native table of text labels
    spans = [result[key] for key in ("header", "possible_header")]
    return (result["edges"].tolist(), labels, result["has_extra_columns"], spans)


_word = st.sampled_from(["a", "b", "ann", "Zoë", "Jon Snow", "x y", "1.5", "x,y", 'say "hi"', "#c", "%p", " "])
_integer = (
    st.integers(-(2**63), 2**63 - 1).map(str) | st.integers(0, 30).map(str) | st.sampled_from(["007", "+7", "-0"])
)
_label = st.one_of(_integer, _integer, _word)
_line_end = st.sampled_from(["\n", "\r\n", "\r"])


def _as_field(label, separator, draw):
    if separator == ",":
        if any(c in label for c in ',"') or label != label.strip() or draw(st.booleans()):
            return '"' + label.replace('"', '""') + '"'
        return label
    return label.replace("\t", " ") if separator == "\t" else label.replace(" ", "_").replace("\t", "_")


@st.composite
def edge_list_files(draw):
    separator = draw(st.sampled_from([" ", "\t", ",", " \t "]))
    labels = draw(st.sampled_from([_integer, _label]))  # integer labels alone, or any
    lines = []
    if draw(st.booleans()):
        lines.append(draw(st.sampled_from(["source target", "from,to,weight", "u v", "Node1\tNode2", "# x"])))
    for _ in range(draw(st.integers(1, 25))):
        kind = draw(st.sampled_from(["edge"] * 8 + ["comment", "blank", "extra", "bad"]))
        if kind == "comment":
            lines.append(draw(st.sampled_from(["# note", "  % note", "#\xe9\xff"])))
        elif kind == "blank":
            lines.append(draw(st.sampled_from(["", "  ", "\t"])))
        elif kind == "bad" and draw(st.integers(0, 3)) == 0:
            lines.append(draw(st.sampled_from(["lonely", "\xff\xfe", '"open', "1,,2", '"a"b,c'])))
        else:
            u, v = (_as_field(draw(labels), separator.strip() or separator, draw) for _ in range(2))
            extra = separator + draw(st.sampled_from(["0.5", "w", ""])) if kind == "extra" else ""
            lines.append(f"{draw(st.sampled_from(['', ' ']))}{u}{separator}{v}{extra}")
    text = "".join(line + draw(_line_end) for line in lines)
    if draw(st.booleans()):
        text = text.rstrip("\r\n")
    return text.encode("utf-8", "surrogateescape").replace(b"\xc3\xbf\xc3\xbe", b"\xff\xfe")


@settings(max_examples=400, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(edge_list_files(), st.sampled_from([None, True, False]))
def test_native_reader_agrees_with_the_model_on_every_thread_count(data, header):
    try:
        pairs, extra, dropped, possible = model_read(data, header)
    except ModelError as error:
        expected = str(error)
        for threads in (1, 2, 3, 8):
            kind, (message, *_) = native_read(data, threads, header)
            assert kind == "error" and message.lstrip(",: ").startswith(expected)
        return
    single = native_read(data, 1, header)
    edges, labels, has_extra, spans = single
    assert [(labels[u], labels[v]) for u, v in edges] == pairs
    assert labels == list(dict.fromkeys(label for pair in pairs for label in pair))  # first appearance
    assert has_extra == extra
    shown = [None if span is None else data[span[0] : span[1]].decode().strip() for span in spans]
    assert shown == [dropped, possible]
    for threads in (2, 3, 8):
        assert native_read(data, threads, header) == single
