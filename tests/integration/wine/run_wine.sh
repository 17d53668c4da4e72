#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under wine in a shared prefix made once per build tree.
# Usage: run_wine.sh <prefix dir> <program.exe> [args...]
# Exit 77 (and a message) when wine is not installed.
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
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.korvel-ready" ]; then
  rm -rf "$prefix"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.korvel-ready"
fi
wine "$@"
rc=$?
# Leave no wine process behind once the test is over.
wineserver -w
exit $rc
