"""Anchors the Python reference to known answers, so that agreement between it
and the native module means both are right rather than both wrong alike."""

import pytest

import reference_detection as reference


def filled_map(keys):
    table = reference.IntHashMap(zero=0)
    for key in keys:
        table.find_or_insert(key)
    return table


@pytest.mark.parametrize(
    ("keys", "bucket_count", "walk"),
    [
        ((3, 1), 2, [1, 3]),
        ((1, 3), 2, [3, 1]),
        ((0, 1, 5), 5, [1, 5, 0]),
        ((7, 2, 9, 2, 4, 7, 12), 5, [4, 9, 12, 2, 7]),
        ((0, 1, 3, 5, 11, 10), 11, [10, 3, 0, 11, 1, 5]),
        ((0, 1, 2, 3, -1, 4), 11, [3, 2, 1, 4, -1, 0]),
    ],
)
def test_hash_map_worked_examples(keys, bucket_count, walk):
    table = filled_map(keys)
    assert table.bucket_count == bucket_count
    assert table.keys() == walk
    assert table.size == len(walk)


def test_hash_map_empty_and_present_keys():
    table = reference.IntHashMap(zero=0.0)
    assert table.bucket_count == 0
    assert table.find(0) is None
    assert list(table.walk()) == []

    table.find_or_insert(4).value = 2.5
    table.find_or_insert(-1).value = 1.0
    assert table.bucket_count == 2
    again = table.find_or_insert(4)
    assert again.value == 2.5
    assert (table.size, table.bucket_count, table.keys()) == (2, 2, [-1, 4])
    assert table.find(9) is None


@pytest.mark.parametrize(("bucket_count", "bucket"), [(2, 1), (5, 0), (11, 4)])
def test_hash_map_minus_one_bucket(bucket_count, bucket):
    assert reference.key_hash(-1) == 2**64 - 1
    assert reference.key_hash(-1) % bucket_count == bucket


def test_hash_map_ascending_keys_walk_descending_and_grow_on_schedule():
    grew_on = []
    table = reference.IntHashMap(zero=0)
    for key in range(1000):
        before = table.bucket_count
        table.find_or_insert(key)
        if table.bucket_count != before:
            grew_on.append(key + 1)
    assert grew_on[:8] == [1, 3, 6, 12, 24, 48, 98, 198]
    assert table.keys() == list(range(999, -1, -1))


def test_growth_sequence_and_the_first_count_where_single_precision_refuses():
    counts = [0]
    while len(counts) <= 26:
        counts.append(reference.grown_bucket_count(counts[-1]))
    counts = counts[1:]
    assert counts[:9] == [2, 5, 11, 23, 47, 97, 197, 397, 797]

    first_refusing = next(
        count for count in counts if reference.int_to_single(count + 1) == reference.int_to_single(count)
    )
    assert first_refusing == counts[24]
    assert 2**25 < first_refusing < 2**26
    assert not reference.must_grow(first_refusing, first_refusing, 1.0)
    assert reference.must_grow(first_refusing + 1, first_refusing, 1.0)
    assert reference.must_grow(counts[23], counts[23], 1.0)


@pytest.mark.parametrize(
    ("value", "single"),
    [
        (2**24, 2**24),
        (2**24 + 1, 2**24),  # tie, to even
        (2**24 + 3, 2**24 + 4),  # tie, to even upwards
        (2**54 + 2**30 + 1, 2**54 + 2**31),  # a double would round it to the tie first
    ],
)
def test_int_to_single_rounds_once_to_nearest_even(value, single):
    assert reference.int_to_single(value) == single


@pytest.mark.parametrize(
    ("n", "edges", "strengths", "threshold"),
    [
        (0, [], [], 0.0),
        (1, [(0, 0)], [2.0], 1.0),
        (4, [(0, 1), (0, 2), (0, 3)], [0.6000000000000001, 0.2, 0.2, 0.2], 0.20000000000000004),
        (4, [(0, 1), (1, 2), (2, 3)], [0.25, 0.45, 0.45, 0.25], pytest.approx(0.235597978470656, rel=1e-14)),
        (
            4,
            [(0, 1), (1, 2), (0, 1), (2, 2)],
            [0.3333333333333333, 0.6666666666666666, 2.333333333333333, 0.0],
            pytest.approx(0.609627645686016, rel=1e-14),
        ),
    ],
)
def test_graph_model_examples(n, edges, strengths, threshold):
    model = reference.GraphModel(n, edges)
    assert model.strength == strengths
    # Exact where the value is fixed bit for bit; to 15 digits where exp decides.
    assert model.similarity_threshold == threshold


def test_repeated_pair_and_self_loop_similarities():
    model = reference.GraphModel(4, [(0, 1), (1, 2), (0, 1), (2, 2)])
    assert model.neighbors == [[1, 1], [0, 0, 2], [1, 2, 2], []]
    assert model.similarity == [{1: 1 / 6}, {0: 1 / 6, 2: 1 / 3}, {1: 1 / 3, 2: 1.0}, {}]


def test_strengths_compare_exactly_in_the_order():
    model = reference.GraphModel(6, [(2, 4), (2, 5), (4, 5), (0, 1), (0, 3), (1, 3), (2, 3)])
    assert reference.strength_order(model) == [2, 3, 5, 4, 1, 0]


TRIANGLE_WITH_PENDANT = [(0, 1), (0, 2), (0, 3), (1, 2)]
TWO_TRIANGLES = [(0, 1), (0, 2), (1, 2), (3, 4), (3, 5), (4, 5), (2, 3)]
CYCLE = [(0, 1), (1, 2), (2, 3), (3, 0)]
DOUBLED_MIDDLE = [(0, 1), (1, 2), (2, 3), (1, 2)]


@pytest.mark.parametrize(
    ("n", "edges", "max_iter", "communities"),
    [
        (0, [], 50, []),
        (4, [], 50, [0, 1, 2, 3]),
        (2, [(0, 1)], 0, [0, 1]),
        (2, [(0, 1)], 1, [0, 0]),
        (4, [(0, 1), (0, 2), (0, 3)], 0, [0, 1, 2, 3]),
        (4, [(0, 1), (0, 2), (0, 3)], 1, [0, 0, 0, 0]),
        (4, TRIANGLE_WITH_PENDANT, 0, [0, 1, 1, 2]),
        (4, TRIANGLE_WITH_PENDANT, -3, [0, 1, 1, 2]),
        (4, TRIANGLE_WITH_PENDANT, 1, [0, 0, 0, 1]),
        (4, TRIANGLE_WITH_PENDANT, 2, [0, 0, 0, 0]),
        (6, TWO_TRIANGLES, 0, [0, 0, 1, 2, 3, 3]),
        (6, TWO_TRIANGLES, 50, [0, 0, 0, 1, 1, 1]),
        (4, DOUBLED_MIDDLE, 1, [0, 1, 1, 1]),
        (4, DOUBLED_MIDDLE, 50, [0, 0, 0, 0]),
        (4, DOUBLED_MIDDLE[:3], 50, [0, 0, 1, 1]),
        (4, CYCLE, 1, [0, 1, 0, 0]),
        (4, CYCLE, 50, [0, 0, 0, 0]),
        (2, [(0, 1), (1, 1)], 0, [0, 1]),
        (2, [(0, 1), (1, 1)], 50, [0, 0]),
    ],
)
def test_detection_examples(n, edges, max_iter, communities):
    result = reference.fit_predict(n, edges, max_iter)
    assert list(result.items()) == [(v, communities[v]) for v in reversed(range(n))]


def test_numbering_follows_node_ids_not_label_values():
    assert list(reference.number_communities([3, 1, 3, 1]).walk()) == [(3, 1), (2, 0), (1, 1), (0, 0)]
