#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring.
set -e
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime"
exec dbus-run-session -- sh -c '
  echo -n test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
