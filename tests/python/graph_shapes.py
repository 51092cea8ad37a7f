"""Small graph shapes shared by the tests."""

TWO_TRIANGLES = [(0, 1), (0, 2), (1, 2), (3, 4), (3, 5), (4, 5), (2, 3)]


def ring_of_cliques(cliques, size):
    """Cliques of `size` nodes joined in a ring: large ones take detection a while."""
    edges = []
    for c in range(cliques):
        base = c * size
        edges += [(base + i, base + j) for i in range(size) for j in range(i + 1, size)]
        edges.append((base, (base + size) % (cliques * size)))
    return cliques * size, edges
