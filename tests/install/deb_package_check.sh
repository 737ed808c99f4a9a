#!/usr/bin/env bash
# Builds the .deb from the build tree, checks what it declares and holds, unpacks it into a scratch root
# and starts the program from there: once with --help, once on the test display until its first window
# has painted.
# Usage: deb_package_check.sh <build folder> <application id>
set -euo pipefail
build="$1"
app_id="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumetto-deb-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" -G DEB > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
deb="$(find "$scratch/package" -maxdepth 1 -name 'lumetto_*.deb' | head -n 1)"
[ -n "$deb" ] || fail "no lumetto_*.deb in $scratch/package"
echo "package: $(basename "$deb")"

# What the program links comes from dpkg-shlibdeps; what it loads at run time is declared by hand.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
grep -q "libsqlite3-0 (>= 3.35)" <<<"$depends" || fail "Depends lets in a SQLite without RETURNING"
for needed in libqt6widgets6 libqt6multimedia6 libportaudio2 libsqlite3-0 qt6-qpa-plugins xdg-utils; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends does not name $needed"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/lumetto usr/share/lumetto/alarm.wav usr/share/lumetto/check.png usr/share/lumetto/check@2x.png \
  "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"; do
  [ -f "$root/$file" ] || fail "the package has no /$file"
done
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$icon" ] || fail "the package has no ${size}x${size} icon"
done
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry names another icon"
grep -qx "Exec=lumetto" "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry starts another program"

# The installed program, in a home of its own so nothing of the machine's user is read or written.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$HOME"
help="$("$root/usr/bin/lumetto" --help)" || fail "lumetto --help exited with an error"
grep -q "usage:" <<<"$help" || fail "lumetto --help printed no usage: $help"

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: this check runs on the test display that test.sh starts"
out="$(LUMETTO_REPORT_READY=painted timeout 120 "$root/usr/bin/lumetto" --db-path "$scratch/library.sqlite3" 2>&1)" ||
  fail "the installed program did not show its window: $out"
grep -q "LUMETTO_READY" <<<"$out" || fail "the installed program did not report its window: $out"
# The installed program finds its own resources under /usr/share/lumetto.
grep -q "alarm=$root/usr/share/lumetto/alarm.wav" <<<"$out" ||
  fail "the installed program did not find its alarm sound in /usr/share/lumetto: $out"
# … and loads its modules from /usr/lib/lumetto.
for module in lumetto_journal_charts lumetto_alarm_sound lumetto_audio_devices lumetto_network; do
  [ -f "$root/usr/lib/lumetto/$module.so" ] || fail "the package has no /usr/lib/lumetto/$module.so"
  grep -q " $module=ok" <<<"$out" || fail "the installed program could not load $module: $out"
done
echo "ok: the package installs and its program starts"
