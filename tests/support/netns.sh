#!/bin/sh
# Runs a test executable in a private network namespace when one can be made (as root), so that
# the program's fixed port never meets another copy on this machine; else on the machine's own
# loopback.
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' netns "$@"
fi
exec "$@"
