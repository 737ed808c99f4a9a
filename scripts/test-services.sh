#!/usr/bin/env bash
# Starts and stops the services the tests need, in the background, under a scratch folder:
#   - Xvfb on a free display plus openbox (for tests labelled x11),
#   - a private PulseAudio server whose default sink is a 44.1 kHz float null sink
#     (for tests labelled audio),
#   - a session bus, as every desktop session has one (programs such as qpdfview look for it).
# Sourced by test.sh:  services_start <scratch>;  ...;  services_stop
# Exports DISPLAY, PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS and the folders the audio client needs.

SERVICES_PIDS=()

_wait_for() {  # _wait_for <seconds> <command...>
  local limit=$(( $1 * 10 )); shift
  local i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -ge "$limit" ] && return 1
    sleep 0.1
  done
}

_start_display() {
  local scratch="$1"
  local fdfile="$scratch/display"
  : > "$fdfile"
  Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset -displayfd 3 3>"$fdfile" >"$scratch/xvfb.log" 2>&1 &
  SERVICES_PIDS+=($!)
  if ! _wait_for 10 grep -q '[0-9]' "$fdfile"; then
    echo "test services: Xvfb did not start (see $scratch/xvfb.log)" >&2
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' < "$fdfile")"
  cat > "$scratch/openbox-rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <theme><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
  openbox --sm-disable --config-file "$scratch/openbox-rc.xml" >"$scratch/openbox.log" 2>&1 &
  SERVICES_PIDS+=($!)
  if ! _wait_for 10 sh -c 'xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
    echo "test services: openbox did not start (see $scratch/openbox.log)" >&2
    return 1
  fi
  echo "test services: X display $DISPLAY with openbox"
}

_start_audio() {
  local scratch="$1"
  local home="$scratch/pulse-home"
  mkdir -p "$home/runtime" "$home/state"
  chmod 700 "$home/runtime"
  cat > "$scratch/test.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$home/runtime/native
load-module module-null-sink sink_name=testsink rate=44100 format=float32le channels=2 norewinds=1
set-default-sink testsink
PA
  # Audio travels over the socket, not shared memory: the server otherwise now and then aborts on a
  # memfd block a client has not registered yet, which would fail whichever audio test was running.
  cat > "$scratch/pulse-client.conf" <<CONF
enable-shm = no
enable-memfd = no
CONF
  export PULSE_CLIENTCONFIG="$scratch/pulse-client.conf"
  export PULSE_RUNTIME_PATH="$home/runtime"
  export PULSE_STATE_PATH="$home/state"
  export PULSE_SERVER="unix:$home/runtime/native"
  export LUMETTO_PULSE_HOME="$home"
  HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
    pulseaudio -n -F "$scratch/test.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes --enable-memfd=no \
    >"$scratch/pulseaudio.log" 2>&1 &
  SERVICES_PIDS+=($!)
  if ! _wait_for 10 pactl info; then
    echo "test services: PulseAudio did not start (see $scratch/pulseaudio.log)" >&2
    return 1
  fi
  export LUMETTO_AUDIO_SERVER=1
  echo "test services: PulseAudio at $PULSE_SERVER, default sink testsink"
}

_start_session_bus() {
  local scratch="$1" out
  out="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>"$scratch/dbus.log")" || {
    echo "test services: the session bus did not start (see $scratch/dbus.log)" >&2
    return 1
  }
  export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$out")"
  SERVICES_PIDS+=("$(sed -n 2p <<<"$out")")
  echo "test services: session bus at $DBUS_SESSION_BUS_ADDRESS"
}

services_start() {
  local scratch="$1"
  mkdir -p "$scratch"
  # Qt wants a private runtime folder; give it one instead of letting it fall back to /tmp.
  mkdir -p "$scratch/xdg-runtime" && chmod 700 "$scratch/xdg-runtime"
  export XDG_RUNTIME_DIR="$scratch/xdg-runtime"
  # A failed service is reported; the tests that need it then fail and say why.
  _start_session_bus "$scratch" || true
  _start_display "$scratch" || true
  _start_audio "$scratch" || true
}

services_stop() {
  local pid prefix
  # The Wine tests stop their own wineserver; should a run be cut short, stop every one they made.
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -f "$XDG_RUNTIME_DIR/lumetto-wine-prefixes" ]; then
    while IFS= read -r prefix; do
      WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    done <"$XDG_RUNTIME_DIR/lumetto-wine-prefixes"
  fi
  for pid in "${SERVICES_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${SERVICES_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  SERVICES_PIDS=()
}
