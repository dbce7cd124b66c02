#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, of the given size, with a window manager
# (openbox), so that windows get frames, placement and stacking as on an operator's desktop.
#   run-with-window-manager.sh WIDTHxHEIGHT command [arguments...]
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb and KESTRIN_WINDOW_MANAGER=openbox.
set -uo pipefail
size=$1
shift
work=$(mktemp -d)
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number. It never resets (-noreset): by default the
# server resets as its last client leaves, and a client that connected during that reset (the
# window manager after the first look at the root window) was accepted and never answered, so the
# window manager did not start and a look at the root window waited for good. A server that has
# ended or does not answer is started again; every look is bounded.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -n1 "$work/display")"
  for _ in $(seq 100); do
    kill -0 "$xvfb" 2>/dev/null || return 1
    timeout 10 xprop -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
started=0
for _ in $(seq 10); do
  if start_xvfb; then
    started=1
    break
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
done
if [ "$started" != 1 ]; then
  echo "run-with-window-manager: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

# The window manager keeps its log and caches under the display's own folder, not in the user's
# home (which a suite run leaves as it found it).
mkdir -p "$work/openbox-home"
HOME="$work/openbox-home" XDG_CACHE_HOME="$work/openbox-home/.cache" XDG_CONFIG_HOME="$work/openbox-home/.config" \
  XDG_DATA_HOME="$work/openbox-home/.local/share" XDG_STATE_HOME="$work/openbox-home/.local/state" \
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# The window manager announces itself on the root window once it manages windows.
for _ in $(seq 300); do
  timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "run-with-window-manager: openbox did not start" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=xcb KESTRIN_WINDOW_MANAGER=openbox LIBGL_ALWAYS_SOFTWARE=1
"$@"
