"""python -m zyrt runs the zyrt command."""

import sys

from ._impl.cli import main

if __name__ == "__main__":
    sys.exit(main())
