#!/usr/bin/env bash
# Runs a command on a desktop of its own: a fresh Xvfb with the named window manager, under a session
# bus of its own, and stops both afterwards. Exits with the command's status.
#   own_desktop.sh <openbox|xfwm4> <command> [arguments...]
set -uo pipefail
wm="$1"; shift
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumetto-desktop-XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

wait_for() {  # wait_for <seconds> <command...>
  local limit=$(( $1 * 10 )) i=0; shift
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1)); [ "$i" -ge "$limit" ] && return 1; sleep 0.1
  done
}

: > "$scratch/display"
Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset -displayfd 3 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '[0-9]' "$scratch/display" || { echo "own desktop: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' < "$scratch/display")"

case "$wm" in
  openbox) openbox --sm-disable >"$scratch/wm.log" 2>&1 & ;;
  # No compositing: Xvfb has no GPU, and the tests read frames, not pictures.
  xfwm4) xfwm4 --compositor=off --sm-client-disable >"$scratch/wm.log" 2>&1 & ;;
  *) echo "own desktop: unknown window manager $wm" >&2; exit 2 ;;
esac
pids+=($!)
if ! wait_for 15 sh -c 'xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
  echo "own desktop: $wm did not start" >&2; cat "$scratch/wm.log" >&2; exit 1
fi
export LUMETTO_WM="$wm"
echo "own desktop: $DISPLAY with $wm"
"$@"
