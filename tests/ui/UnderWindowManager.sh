#!/usr/bin/env bash
# Runs a command on a virtual X screen of the given size (WIDTHxHEIGHT) under a real window
# manager (openbox), as a user's desktop would frame the window. Exits 77, which ctest counts as
# skipped, where the X server or the window manager is missing or does not start.
set -u
size=$1
shift
for program in Xvfb openbox xprop; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
server=
manager=
cleanup() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "skipped: the X server did not start"
  cat "$work/server.log"
  exit 77
fi
export DISPLAY=":$(head -n 1 "$work/display")"

openbox --sm-disable >"$work/manager.log" 2>&1 &
manager=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "skipped: the window manager did not start"
  cat "$work/manager.log"
  exit 77
fi

QT_QPA_PLATFORM=xcb "$@"
