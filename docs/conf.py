"""Sphinx settings for zyrt's documentation site (make docs: build/docs)."""

from __future__ import annotations

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent / "_ext"))

import zyrt  # the installed package, whose docstrings the reference shows

project = "zyrt"
author = "The zyrt developers"
copyright = "The zyrt developers"
release = version = zyrt.__version__

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.autosummary",
    "sphinx.ext.doctest",
    "numpydoc",
    "zyrt_docs",
]

exclude_patterns = ["_build"]
templates_path: list[str] = []
nitpicky = False

html_theme = "furo"
html_title = f"zyrt {release}"
html_static_path: list[str] = []
html_show_sourcelink = False

# The reference: one page, the public names in the order __all__ gives them.
autosummary_generate = False
autodoc_member_order = "bysource"
autodoc_typehints = "none"  # numpydoc's Parameters say the types in words
numpydoc_show_class_members = False
numpydoc_class_members_toctree = False
numpydoc_attributes_as_param_list = True
numpydoc_validation_checks: set[str] = set()

# The examples run as doctests (make test-docs), in a copy of examples/, with
# zyrt imported and a folder `tmp` to write into.
doctest_global_setup = """
import os, shutil, tempfile, pathlib, warnings
import zyrt
tmp = pathlib.Path(tempfile.mkdtemp(prefix="zyrt-doctest-"))
shutil.copytree(pathlib.Path(os.environ["ZYRT_EXAMPLES"]), tmp / "examples")
os.chdir(tmp / "examples")
"""
doctest_global_cleanup = """
os.chdir("/")
shutil.rmtree(tmp, ignore_errors=True)
"""
