#!/usr/bin/env bash
# Runs a command with a private /var/tmp, where JUCE keeps its single-instance lock files, so the
# programs one test starts meet each other's lock but never that of another run on the machine.
set -euo pipefail
if [ "${PLUGDOCK_PRIVATE_LOCKS:-0}" != 1 ]; then
  exec unshare -m --propagation private env PLUGDOCK_PRIVATE_LOCKS=1 bash "$0" "$@"
fi
mount -t tmpfs -o mode=1777 plugdock-locks /var/tmp
exec "$@"
