#!/bin/sh
# Runs a command on a private Xvfb display that this script starts and stops itself.
# Exits 77 (a skipped test) when Xvfb is not installed.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (Debian: xvfb): the desktop screenshots are skipped."
  exit 77
fi
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1))
  if [ "$i" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  sleep 0.1
done
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
# The toolkit draws its own title bars (there is no window manager), needs no session bus, and
# the toolkit's own allocations are not the library's leaks.
DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime" GTK_CSD=1 NO_AT_BRIDGE=1 \
  GTK_A11Y=none GSK_RENDERER=cairo ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$@"
