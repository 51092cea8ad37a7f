"""Runs test code in a fresh interpreter: for cases that limit its memory or
send it signals, which must not touch the interpreter running the tests."""

import subprocess
import sys
import textwrap

# Defined in every child, for its own code: limits on its address space, set
# relative to what it already holds.
ADDRESS_SPACE_LIMITS = """
import resource

def address_space():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[0]) * resource.getpagesize()

def limit_to(headroom):
    resource.setrlimit(resource.RLIMIT_AS, (address_space() + headroom, resource.RLIM_INFINITY))

def unlimit():
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
"""


def run_child(prelude: str, body: str) -> str:
    """Runs the limit helpers, `prelude` and then `body` (dedented) in a fresh
    interpreter; returns its stdout, or fails with its stderr when it does not
    exit 0."""
    script = ADDRESS_SPACE_LIMITS + prelude + textwrap.dedent(body)
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert child.returncode == 0, f"child ended with {child.returncode}:\n{child.stderr}"
    return child.stdout
