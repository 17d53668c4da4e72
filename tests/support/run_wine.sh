#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine in a prefix made once per build tree.
# Usage: run_wine.sh <prefix dir> [<program.exe> [args...]]
# Without a program it only makes the prefix. Exit 77 (and a message) when wine is not installed.
# A test that keeps programs running in the prefix across several calls takes the prefix's lock
# itself (flock on <prefix>.lock) and sets KORVEL_WINE_LOCK_HELD=1; it then ends them itself.
set -u
prefix=$1
shift
if ! command -v wine >/dev/null 2>&1; then
  echo "SKIP: wine is not installed (scripts/install-deps installs it)"
  exit 77
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
# Parallel tests share the prefix, and wine copies the printers of whichever spooler
# its process was pointed at into the prefix: one run at a time.
if [ "${KORVEL_WINE_LOCK_HELD:-}" != 1 ]; then
  exec 9>"$prefix.lock"
  flock 9
fi
if [ ! -f "$prefix/.korvel-ready" ]; then
  rm -rf "$prefix"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.korvel-ready"
fi
[ $# -gt 0 ] || exit 0
wine "$@"
rc=$?
if [ "${KORVEL_WINE_LOCK_HELD:-}" != 1 ]; then
  # Leave no wine process behind once the test is over.
  wineserver -w
fi
exit $rc
