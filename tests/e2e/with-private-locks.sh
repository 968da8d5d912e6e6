#!/usr/bin/env bash
# Runs a command with a private /var/tmp, where JUCE keeps its single-instance lock files, and a
# private network with only loopback, so the programs one test starts meet each other's lock and
# its local download host (on the fixed port test builds compile in) but never those of another run.
set -euo pipefail
if [ "${PLUGDOCK_PRIVATE_LOCKS:-0}" != 1 ]; then
  exec unshare -m -n --propagation private env PLUGDOCK_PRIVATE_LOCKS=1 bash "$0" "$@"
fi
mount -t tmpfs -o mode=1777 plugdock-locks /var/tmp
ip link set lo up
exec "$@"
