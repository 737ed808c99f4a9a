#!/usr/bin/env bash
# Runs the Windows test programs under Wine, in a prefix of their own:
#   wine_stage.sh <state-dir> prefix          make (or reuse) the prefix and start a persistent wineserver
#   wine_stage.sh <state-dir> run <exe> [...]  run a Windows program in it; exits with the program's status
#   wine_stage.sh <state-dir> stop            stop the wineserver and wait for it
# The prefix, HOME and the XDG folders live under <state-dir>, so the user's ~/.wine and settings are
# never touched. Every failure to get Wine going says why and exits non-zero: the tests that need it must
# fail, never pass unseen.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <state-dir> prefix|run <exe> [args...]|stop" >&2
  exit 2
fi
state="$1"
action="$2"
shift 2

mkdir -p "$state"
state="$(cd "$state" && pwd)"

# test.sh's services_stop stops any wineserver left behind; it finds the prefixes through this list in
# the runtime folder it handed to ctest.
services_runtime="${XDG_RUNTIME_DIR:-}"

export WINEPREFIX="$state/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET or Gecko installers (they would ask to download), no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$state/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$state/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

fail() {
  echo "wine stage: $*" >&2
  exit 1
}

need_wine() {
  command -v wine >/dev/null 2>&1 || fail "wine is not installed (scripts/install-deps.sh installs wine and wine64)"
  command -v wineserver >/dev/null 2>&1 || fail "wineserver is not installed (package wine64)"
  [ -n "${DISPLAY:-}" ] ||
    fail "DISPLAY is not set: the Wine tests need the X server and window manager that test.sh starts"
  xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    fail "no window manager answers on $DISPLAY (test.sh starts Xvfb with openbox); without one Wine's windows do not behave"
}

case "$action" in
  prefix)
    need_wine
    # Made once and reused while Wine stays the same version; a prefix from another version is remade.
    marker="$WINEPREFIX/.lumetto-prefix"
    version="$(wine --version 2>/dev/null || true)"
    if [ ! -f "$marker" ] || [ "$(cat "$marker")" != "$version" ]; then
      wineserver -k >/dev/null 2>&1 || true
      rm -rf "$WINEPREFIX"
      started=$(date +%s)
      if ! timeout 180 wineboot -i >"$state/wineboot.log" 2>&1; then
        tail -n 20 "$state/wineboot.log" >&2 || true
        fail "wineboot -i could not make the prefix $WINEPREFIX (log: $state/wineboot.log)"
      fi
      timeout 60 wineserver -w || fail "the wineserver of the new prefix did not finish"
      echo "$version" >"$marker"
      echo "wine stage: made the prefix $WINEPREFIX in $(($(date +%s) - started)) s ($version)"
    else
      echo "wine stage: reusing the prefix $WINEPREFIX ($version)"
    fi
    # A persistent server saves every Wine start of the tests from booting one of its own. One left
    # running by an interrupted run is stopped first: it would refuse to start a second.
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver would not start for $WINEPREFIX"
    if [ -n "$services_runtime" ] && [ -d "$services_runtime" ]; then
      list="$services_runtime/lumetto-wine-prefixes"
      grep -qxF "$WINEPREFIX" "$list" 2>/dev/null || echo "$WINEPREFIX" >>"$list"
    fi
    ;;
  run)
    need_wine
    [ $# -ge 1 ] || fail "run needs the program to run"
    [ -f "$1" ] || fail "$1 was not built (the cross compiler x86_64-w64-mingw32-g++-posix is in scripts/install-deps.sh)"
    [ -f "$WINEPREFIX/.lumetto-prefix" ] || fail "there is no prefix in $WINEPREFIX (the prefix step failed or did not run)"
    # Wine's own services start with the first program and outlive it, holding on to whatever output
    # they were given; a file lets ctest see the end of the run instead of waiting for them.
    log="$state/run-$$.log"
    status=0
    wine "$@" </dev/null >"$log" 2>&1 || status=$?
    grep -v -e "wine32 is missing" -e "multiarch needs to be enabled" -e "dpkg --add-architecture" \
      -e "apt-get install wine32" "$log" || true
    rm -f "$log"
    exit "$status"
    ;;
  stop)
    if command -v wineserver >/dev/null 2>&1 && [ -d "$WINEPREFIX" ]; then
      wineserver -k >/dev/null 2>&1 || true
      timeout 30 wineserver -w || true
    fi
    ;;
  *)
    fail "unknown action '$action'"
    ;;
esac
