#!/usr/bin/env bash
# Installs every Debian package Lumetto, its tests and its benchmarks need.
# Idempotent: packages already present are skipped, and apt is not touched at all
# when nothing is missing.
#   install-deps.sh           everything
#   install-deps.sh --build   only what configuring and building need (test.sh installs the rest
#                             while the build runs)
set -euo pipefail

BUILD_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # LLVM's linker: links the programs and test programs several times faster than ld
  lld
  # Qt 6: Core/Gui/Widgets/Network/Test live in qt6-base-dev; the platform plugins
  # (xcb, offscreen: the build renders the icon offscreen) in qt6-qpa-plugins; QSoundEffect in Multimedia
  qt6-base-dev qt6-qpa-plugins qt6-multimedia-dev libgl-dev
  # the build renders the application icon from its SVG drawing
  qt6-svg-dev
  # the practice journal's bar and line charts (Qt Charts' CMake package needs Qt OpenGL's)
  qt6-charts-dev libqt6opengl6-dev
  # storage, audio, JSON, logging
  libsqlite3-dev portaudio19-dev nlohmann-json3-dev libspdlog-dev
  # the font configuration, read ahead on a second core at start-up (Qt reads it through the same library)
  libfontconfig-dev
  # Windows backend: MinGW-w64 cross compiler
  g++-mingw-w64-x86-64
  # X11 window management (EWMH client list; XCB on the same connection so a whole window
  # list is read in one round trip, with X-Resource's window -> pid in the same batch)
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-res0-dev
  # clicks in the end-to-end tests go through the X server, as the mouse makes them
  libxtst-dev
  # MIDI foot pedals: RtMidi over the ALSA sequencer
  librtmidi-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # packaging: the .deb (dpkg-shlibdeps for its dependencies) and the checks of the desktop entry
  # and the AppStream metainfo (found when the build is configured)
  dpkg-dev desktop-file-utils appstream
  # the session bus daemon: the tests of the desktop portal's keys start a private one (found when the
  # build is configured), and the desktops of the tests run under one
  dbus-daemon
)

# What the program and the tests need only when they run.
RUN_PACKAGES=(
  sqlite3
  # Wine runs the Win32 tests for real
  wine wine64
  libxrandr2 libxinerama1 libxcursor1 libxi6 libxrender1 libxcomposite1 libxxf86vm1 libxfixes3
  # display for window tests and screenshots
  xvfb openbox x11-utils xterm imagemagick fonts-dejavu-core fonts-noto-color-emoji
  # the programs musicians use that the X11 window tests run for real: score readers (mupdf,
  # started through a wrapper script, and qpdfview) and a video player (mpv); a second window
  # manager (xfwm4) and the session bus they run under
  mupdf mpv qpdfview xfwm4
  # Wayland: KDE's compositor (kwin_wayland --virtual) and GNOME's shell (gnome-shell --headless, with
  # gdbus to enable our extension) run headless for the tests labelled wayland, Qt's wayland platform
  # for our test window there, and a GTK 3 program (gtk3-demo) that speaks Wayland natively
  kwin-wayland gnome-shell libglib2.0-bin qt6-wayland gtk-3-examples
  # qpdfview is a Qt 5 program: its wayland platform, for the musician's practice on KWin
  qtwayland5
  # audio server with a null sink for the metronome's device test
  pulseaudio pulseaudio-utils libasound2-plugins
  # xdg-open: opens a file for which neither the musician nor the desktop's association files name
  # an application (the desktop's own rules then decide), and web addresses in the browser
  xdg-utils
)

PACKAGES=("${BUILD_PACKAGES[@]}")
if [ "${1:-}" != "--build" ]; then
  PACKAGES+=("${RUN_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
install() { $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; }
# test.sh's second call, for what the tests need, first tries the lists its first call fetched
# (when that call had nothing to install, they may be old: then they are fetched after all).
if [ "${LUMETTO_APT_LISTS_FRESH:-}" = 1 ] && install; then
  exit 0
fi
$SUDO apt-get update -qq
install
