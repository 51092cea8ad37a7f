"""Zachary's karate club, shipped with the package as the example graph, and
how a partition of its members agrees with the two factions it split into."""

from __future__ import annotations

from collections import Counter
from collections.abc import Sequence
from dataclasses import dataclass
from importlib import resources

from . import public
from .edge_list import EdgeList, parse_edge_list

NAME = "Zachary's karate club"


@public
@dataclass(frozen=True)
class KarateClub:
    """The 78 friendships among the club's 34 members (numbered 1 to 34), and
    the faction, "Mr. Hi" or "Officer", that each member joined when the club
    split (W. W. Zachary, 1977).

    Attributes
    ----------
    edges : list of tuple of int
        The friendships, as pairs of members.
    factions : dict of int to str
        Each member's faction: ``"Mr. Hi"`` (the instructor, member 1) or
        ``"Officer"`` (the administrator, member 34).

    Examples
    --------
    >>> club = zyrt.karate_club()
    >>> len(club.edges), club.edges[0]
    (78, (1, 2))
    >>> club.factions[1], club.factions[34]
    ('Mr. Hi', 'Officer')
    """

    edges: list[tuple[int, int]]
    factions: dict[int, str]


def karate_club() -> KarateClub:
    """Zachary's karate club, the example graph shipped with the package.

    The friendships among the 34 members of a university karate club that
    split in two after a dispute (W. W. Zachary, 1977), with the faction each
    member joined: a small graph whose true split is known.

    Returns
    -------
    KarateClub
        Its ``edges`` and ``factions``, read anew on every call.

    Examples
    --------
    >>> club = zyrt.karate_club()
    >>> partition = zyrt.detect(club.edges)
    >>> partition.sizes
    [12, 2, 3, 9, 4, 4]
    >>> round(zyrt.compare(partition, club.factions, method="ari"), 3)
    0.303
    """
    edge_list = karate_club_edge_list()
    members = edge_list.indexed.label_list()
    edges = [(members[u], members[v]) for u, v in edge_list.indexed.edges.tolist()]
    return KarateClub(edges, karate_club_factions())


def karate_club_edge_list() -> EdgeList:
    return parse_edge_list(_data("karate_club.edges"), NAME, threads=1)


def karate_club_factions() -> dict[int, str]:
    factions: dict[int, str] = {}
    for line in _data("karate_club_factions.tsv").decode("utf-8").splitlines():
        if line and not line.startswith("#"):
            member, faction = line.split("\t")
            factions[int(member)] = faction
    return factions


@dataclass(frozen=True)
class FactionAgreement:
    """How communities found in the club match its two factions."""

    adjusted_rand_index: float
    normalized_mutual_information: float
    # For each community, in the order of the numbers: its number, how many of
    # each faction it holds, and its members.
    communities: list[tuple[int, dict[str, int], list[int]]]

    def lines(self) -> list[str]:
        """The agreement, then each community with its factions and members."""
        lines = [
            f"factions     adjusted Rand index {self.adjusted_rand_index:.3f}, "
            f"normalised mutual information {self.normalized_mutual_information:.3f}"
        ]
        for number, counts, members in self.communities:
            shown = ", ".join(f"{count} {faction}" for faction, count in counts.items())
            lines.append(f"community {number}  ({shown}): " + " ".join(map(str, members)))
        return lines


def agreement_with_factions(members: Sequence[int], community: Sequence[int]) -> FactionAgreement:
    """community[i] is the community number of members[i]."""
    from ..metrics import adjusted_rand_index, normalized_mutual_information

    factions = karate_club_factions()
    faction = [factions[member] for member in members]
    names = sorted(set(faction))
    communities = []
    for number in sorted(set(community)):
        inside = sorted(member for member, c in zip(members, community, strict=True) if c == number)
        counts = Counter(factions[member] for member in inside)
        communities.append((number, {name: counts[name] for name in names if counts[name]}, inside))
    return FactionAgreement(
        adjusted_rand_index(faction, community), normalized_mutual_information(faction, community), communities
    )


def _data(file_name: str) -> bytes:
    return resources.files("zyrt").joinpath("data").joinpath(file_name).read_bytes()
