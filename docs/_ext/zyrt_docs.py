"""Pages built from the package itself, so that the site cannot drift from it:
the input formats from the format registry, the command's options from its
argument parser, and the limits from the package's constants."""

from __future__ import annotations

import argparse
from typing import Any

from docutils import nodes
from docutils.statemachine import StringList
from sphinx.application import Sphinx
from sphinx.util.docutils import SphinxDirective

from zyrt._impl import cli, formats, limits


class _RstDirective(SphinxDirective):
    """A directive whose content is reStructuredText made by lines()."""

    def lines(self) -> list[str]:
        raise NotImplementedError

    def run(self) -> list[nodes.Node]:
        container = nodes.container()
        self.state.nested_parse(StringList(self.lines(), source="zyrt_docs"), self.content_offset, container)
        return container.children


class InputFormats(_RstDirective):
    """The table of input formats, one row per record of the registry."""

    def lines(self) -> list[str]:
        rows = [
            ".. list-table::",
            "   :header-rows: 1",
            "   :widths: 15 15 25 45",
            "",
            "   * - format",
            "     - ``--input-format`` / ``format=``",
            "     - file names",
            "     - what is not used",
        ]
        for record in formats.INPUT_FORMATS:
            extensions = ", ".join(f"``{extension}``" for extension in record.extensions) or "any other"
            rows += [
                f"   * - {record.name}",
                f"     - ``{record.key}``",
                f"     - {extensions}",
                f"     - {record.unused}",
            ]
        return rows


class CommandOptions(_RstDirective):
    """The command's options as its parser defines them: names, what each
    takes, its default and its help."""

    def lines(self) -> list[str]:
        parser = cli._parser()
        rows: list[str] = []
        for action in parser._actions:
            if isinstance(action, argparse._HelpAction):
                continue
            names = ", ".join(action.option_strings) or (action.metavar or action.dest)
            takes = _takes(action)
            rows += [f"``{names}``{takes}", f"   {_escaped(action.help or '')}", ""]
            if action.default not in (None, False, argparse.SUPPRESS):
                rows += [f"   Default: ``{action.default}``.", ""]
        return rows


class Limits(_RstDirective):
    """The package's integer limits."""

    def lines(self) -> list[str]:
        return [
            f"- nodes: at most {limits.MAX_NODES:,} (2\\ :sup:`31` - 1)",
            f"- edges: at most {limits.MAX_EDGES:,}",
            f"- ``max_iter`` / ``--max-iter``: 0 to {limits.MAX_ITER:,}",
            f"- integer node labels: {limits.INT64_MIN:,} to {limits.INT64_MAX:,} (signed 64-bit)",
            f"- threads: 1 or more; more than {limits.MAX_THREADS} are capped to {limits.MAX_THREADS}",
        ]


def _takes(action: argparse.Action) -> str:
    if action.nargs == 0:
        if isinstance(action, argparse.BooleanOptionalAction):
            return ""
        return ""
    if action.choices is not None:
        return " " + "|".join(f"``{choice}``" for choice in action.choices)
    return f" *{action.metavar or action.dest.upper()}*"


def _escaped(text: str) -> str:
    return text.replace("*", "\\*").replace("`", "\\`")


def setup(app: Sphinx) -> dict[str, Any]:
    app.add_directive("zyrt-input-formats", InputFormats)
    app.add_directive("zyrt-command-options", CommandOptions)
    app.add_directive("zyrt-limits", Limits)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
