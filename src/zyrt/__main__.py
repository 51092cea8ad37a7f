"""python -m zyrt runs the zyrt command."""

import sys

from .cli import main

sys.exit(main())
