#!/usr/bin/env bash
# Installs the Debian 12 packages songguo-mic needs, once: `apt-get update`
# and `apt-get install` run only when something is missing.
#   setup.sh        build and runtime packages
#   setup.sh --test also the test servers (PulseAudio, PipeWire, Xvfb, weston, the
#                   accessibility bus), sanitizer runtimes,
#                   fuzzing and benchmark tools (pavumeter: a peer in startup_bench),
#                   and the package checks (lintian, man, bash-completion)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins qt6-wayland libqt6multimedia6
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libpulse-dev pulseaudio-utils libebur128-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-wqy-microhei xdg-utils
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
    clang libclang-rt-14-dev lld
    pulseaudio xvfb openbox x11-utils xdotool imagemagick
    pipewire pipewire-pulse pipewire-bin wireplumber dbus
    weston at-spi2-core python3-pyatspi
    sox libsox-fmt-all sndfile-programs python3 ffmpeg
    desktop-file-utils appstream dpkg-dev file time
    lintian man-db bash-completion
    pavumeter
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
