"""Zachary's karate club, shipped with the package as the example graph."""

from __future__ import annotations

from dataclasses import dataclass
from importlib import resources

from .edge_list import EdgeList, parse_edge_list

NAME = "Zachary's karate club"


@dataclass(frozen=True)
class KarateClub:
    """The 78 friendships among the club's 34 members (numbered 1 to 34), and
    the faction, "Mr. Hi" or "Officer", that each member joined when the club
    split (W. W. Zachary, 1977)."""

    edges: list[tuple[int, int]]
    factions: dict[int, str]


def karate_club() -> KarateClub:
    edge_list = karate_club_edge_list()
    labels = edge_list.indexed.label_list()
    edges = [(labels[u], labels[v]) for u, v in edge_list.indexed.edges.tolist()]
    return KarateClub(edges, karate_club_factions())


def karate_club_edge_list() -> EdgeList:
    return parse_edge_list(_data("karate_club.edges"), NAME)


def karate_club_factions() -> dict[int, str]:
    factions: dict[int, str] = {}
    for line in _data("karate_club_factions.tsv").decode("utf-8").splitlines():
        if line and not line.startswith("#"):
            member, faction = line.split("\t")
            factions[int(member)] = faction
    return factions


def _data(file_name: str) -> bytes:
    return resources.files("zyrt").joinpath("data", file_name).read_bytes()
