"""Set-up shared by every test module."""

import signal

# The tests of interrupts and hang-ups send SIGINT and SIGHUP to the command
# and expect what a terminal's user would see. A suite started with them
# ignored (under nohup, or as a background job of a script) would pass that
# on to every child, which then rightly ignores them: restore the defaults.
if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)
if signal.getsignal(signal.SIGHUP) == signal.SIG_IGN:
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
