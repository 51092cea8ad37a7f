"""A slow, plain Python statement of the detection rules, used to check the
native module result for result, key order included.

Python floats are IEEE doubles and round every operation by itself, so writing
each formula out in the module's order reproduces its doubles bit for bit;
math.exp and math.log call the same C library functions the module calls.
Nothing here is shared with the native code: it is written from the rules
alone so that a fault in one shows up as a difference from the other.
"""

import functools
import math
import struct

# The double nearest to Euler's number.
E = 2.718281828459045

_UINT64 = 1 << 64


# ---------------------------------------------------------------------------
# Single precision, for the hash map's growth test
# ---------------------------------------------------------------------------


def int_to_single(value):
    """The non-negative integer `value` rounded to the nearest IEEE single,
    ties to even. Rounded here in one step from the exact integer: going
    through a double first would round twice above 2**53."""
    if value < (1 << 24):
        return float(value)
    shift = value.bit_length() - 24
    quotient, remainder = divmod(value, 1 << shift)
    half = 1 << (shift - 1)
    if remainder > half or (remainder == half and quotient & 1):
        quotient += 1
    return float(quotient << shift)


def single_product(a, b):
    """Product of two singles rounded to single. Their double product is exact
    (24 + 24 significant bits), so rounding it once to single gives the single
    product itself; Python rounds a float to single when it converts it."""
    return struct.unpack("f", struct.pack("f", a * b))[0]


# ---------------------------------------------------------------------------
# Int-keyed hash map
# ---------------------------------------------------------------------------


def is_prime(n):
    if n < 2:
        return False
    if n % 2 == 0:
        return n == 2
    divisor = 3
    while divisor * divisor <= n:
        if n % divisor == 0:
            return False
        divisor += 2
    return True


def smallest_prime_at_least(n):
    while not is_prime(n):
        n += 1
    return n


def grown_bucket_count(bucket_count):
    if bucket_count == 0:
        return 2
    return smallest_prime_at_least(2 * bucket_count + 1)


def must_grow(size, bucket_count, max_load_factor):
    """Whether inserting one more key first grows the table. Compared in
    single precision, so from 2**24 entries on rounding can say no even when
    the new size exceeds the bucket count."""
    if bucket_count == 0:
        return True
    wanted = int_to_single(size + 1)
    allowed = single_product(int_to_single(bucket_count), max_load_factor)
    return wanted > allowed


def key_hash(key):
    """The key sign-extended to 64 bits and read as unsigned."""
    return key % _UINT64


class _Link:
    """Anything an entry can be linked behind: the front anchor or an entry."""

    __slots__ = ("next",)

    def __init__(self):
        self.next = None


class Entry(_Link):
    __slots__ = ("stored_hash", "key", "value")

    def __init__(self, key, value):
        super().__init__()
        self.stored_hash = key_hash(key)
        self.key = key
        self.value = value


class IntHashMap:
    """A chained map whose entries all sit on one singly linked list. A bucket's
    slot holds the link *before* the bucket's first entry (the front anchor or
    the last entry of the previous run), or None when the bucket is empty."""

    MAX_LOAD_FACTOR = 1.0  # exactly representable as a single

    def __init__(self, zero):
        self._zero = zero
        self._slots = []
        self.bucket_count = 0
        self._front = _Link()
        self.size = 0

    def _bucket(self, stored_hash):
        return stored_hash % self.bucket_count

    def find(self, key):
        """The entry holding `key`, or None. Never changes the map."""
        if self.bucket_count == 0:
            return None
        bucket = self._bucket(key_hash(key))
        before = self._slots[bucket]
        if before is None:
            return None
        entry = before.next
        while entry is not None and self._bucket(entry.stored_hash) == bucket:
            if entry.key == key:
                return entry
            entry = entry.next
        return None

    def find_or_insert(self, key):
        """The entry holding `key`, made with value zero when absent."""
        entry = self.find(key)
        if entry is not None:
            return entry
        entry = Entry(key, self._zero)
        if must_grow(self.size, self.bucket_count, self.MAX_LOAD_FACTOR):
            self._rebuild(grown_bucket_count(self.bucket_count))
        self._link(entry)
        self.size += 1
        return entry

    def _link(self, entry):
        bucket = self._bucket(entry.stored_hash)
        before = self._slots[bucket]
        if before is None:
            # The entry opens the whole list; the bucket that used to open it
            # now starts behind the new entry.
            former_first = self._front.next
            entry.next = former_first
            self._front.next = entry
            self._slots[bucket] = self._front
            if former_first is not None:
                self._slots[self._bucket(former_first.stored_hash)] = entry
        else:
            entry.next = before.next
            before.next = entry

    def _rebuild(self, new_bucket_count):
        self._slots = [None] * new_bucket_count
        self.bucket_count = new_bucket_count
        current = self._front.next
        if current is None:
            return
        current_bucket = self._bucket(current.stored_hash)
        self._slots[current_bucket] = self._front
        while current.next is not None:
            following = current.next
            bucket = self._bucket(following.stored_hash)
            if bucket == current_bucket:
                current = following
            elif self._slots[bucket] is None:
                self._slots[bucket] = current
                current = following
                current_bucket = bucket
            else:
                # Its bucket's run began earlier in the walk: move it to the
                # front of that run.
                current.next = following.next
                before = self._slots[bucket]
                following.next = before.next
                before.next = following

    def walk(self):
        entry = self._front.next
        while entry is not None:
            yield entry.key, entry.value
            entry = entry.next

    def keys(self):
        return [key for key, _ in self.walk()]


# ---------------------------------------------------------------------------
# Graph model
# ---------------------------------------------------------------------------


class GraphModel:
    def __init__(self, node_count, edges):
        if node_count < 0:
            raise ValueError("negative node count")
        self.node_count = node_count
        self.neighbors = [[] for _ in range(node_count)]
        self.degree = [0] * node_count
        self.similarity = [{} for _ in range(node_count)]
        self.strength = [0.0] * node_count

        for u, v in edges:
            self.neighbors[u].append(v)
            self.neighbors[v].append(u)
            self.degree[u] += 1
            self.degree[v] += 1
        for adjacency in self.neighbors:
            adjacency.sort()

        similarities = []
        for u, v in edges:
            common = common_neighbor_count(self.neighbors[u], self.neighbors[v])
            union = self.degree[u] + self.degree[v] - common
            s = (float(common) + 1.0) / (float(union) + 1.0)
            self.similarity[u][v] = s
            self.similarity[v][u] = s
            similarities.append(s)

        for j in range(node_count):
            total = 0.0
            for k in self.neighbors[j]:
                total = total + self.similarity[j][k]
            self.strength[j] = total

        self.similarity_threshold = similarity_threshold(similarities)


def common_neighbor_count(a, b):
    """Size of the multiset intersection of two ascending lists, by the merge
    walk that stops as soon as either list is used up."""
    if not a:
        return 0
    i = j = common = 0
    while j < len(b):
        if a[i] < b[j]:
            i += 1
        elif a[i] > b[j]:
            j += 1
        else:
            common += 1
            i += 1
            j += 1
        if i == len(a):
            break
    return common


def similarity_threshold(similarities):
    if not similarities:
        return 0.0
    total = 0.0
    for x in similarities:
        total = total + x
    total_of_squares = 0.0
    for x in similarities:
        square = x * x
        total_of_squares = total_of_squares + square
    count = float(len(similarities))
    mean = total / count
    variance = (total_of_squares / count) - (mean * mean)
    if not variance > 0.0:
        variance = 0.0
    deviation = math.sqrt(variance)
    cv = deviation / mean
    decay = math.exp(-cv)
    return ((1.0 - decay) * deviation) + mean


# ---------------------------------------------------------------------------
# Detection
# ---------------------------------------------------------------------------


def precedes(model, u, v):
    """Stronger first; equal strengths (compared exactly) larger id first."""
    su, sv = model.strength[u], model.strength[v]
    return su > sv or (su == sv and u > v)


def strength_order(model):
    def compare(u, v):
        if precedes(model, u, v):
            return -1
        if precedes(model, v, u):
            return 1
        return 0

    return sorted(range(model.node_count), key=functools.cmp_to_key(compare))


def seed_parents(model, order):
    parent = list(range(model.node_count))
    for m in order:
        adjacency = model.neighbors[m]
        if not adjacency:
            continue
        best = adjacency[0]
        best_similarity = model.similarity[m][best]
        for k in adjacency:
            if model.similarity[m][k] > best_similarity:
                best = k
                best_similarity = model.similarity[m][k]
        if best_similarity > model.similarity_threshold and precedes(model, best, m):
            parent[m] = best
    return parent


def resolve_roots(parent):
    for i in range(len(parent)):
        root = i
        while parent[root] != root:
            root = parent[root]
        parent[i] = root
    return parent


def propagate_labels(model, labels, sweep_order, max_iter):
    sweeps = 0
    while True:
        changed = False
        for w in sweep_order:
            adjacency = model.neighbors[w]
            if not adjacency:
                continue
            votes = IntHashMap(zero=0.0)
            for k in adjacency:
                s = model.similarity[w][k]
                t = model.strength[k]
                entry = votes.find_or_insert(labels[k])
                x = t + E
                log_x = math.log(x)
                p = s * log_x
                entry.value = p + entry.value
            best_label = -1
            best_total = -1.0
            for label, total in votes.walk():
                if total > best_total:
                    best_label = label
                    best_total = total
            if best_label != -1 and best_label != labels[w]:
                labels[w] = best_label
                changed = True
        sweeps += 1
        if not (sweeps < max_iter and changed):
            return labels


def number_communities(labels):
    numbering = IntHashMap(zero=0)
    result = IntHashMap(zero=0)
    next_number = 0
    for v, label in enumerate(labels):
        if numbering.find(label) is None:
            numbering.find_or_insert(label).value = next_number
            next_number += 1
        result.find_or_insert(v).value = numbering.find(label).value
    return result


def fit_predict(node_count, edges, max_iter=50):
    """The communities as a dict whose key order is the result map's walk."""
    return detect(GraphModel(node_count, list(edges)), max_iter)


def detect(model, max_iter):
    if model.node_count == 0:
        return {}
    order = strength_order(model)
    labels = resolve_roots(seed_parents(model, order))
    if max_iter >= 1:
        propagate_labels(model, labels, list(reversed(order)), max_iter)
    return dict(number_communities(labels).walk())
