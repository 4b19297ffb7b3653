#!/usr/bin/env bash
# Installs every system package the project builds, runs and tests with.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang lld clang-format libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qtwebengine5-dev
  libqt5webchannel5-dev qtmultimedia5-dev libqt5svg5-dev qt5-image-formats-plugins
  libqt5multimedia5-plugins libqt5x11extras5-dev
  libsqlite3-dev sqlite3 libjsoncpp-dev libssl-dev openssl libcurl4-openssl-dev libarchive-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libpulse-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstrtspserver-1.0-dev
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  mosquitto mosquitto-clients libmosquitto-dev mosquitto-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth p7zip-full dbus-x11 curl xdg-utils openbox xdotool libxcb-shape0-dev
  python3-fonttools qttranslations5-l10n fonts-wqy-microhei fonts-dejavu-core
)

# One query for every package: dpkg names each one it knows with its state and leaves out the
# ones it has never seen (its status is then 1); what is not installed is missing.
mapfile -t missing < <(
  dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
    awk -v wanted="${PACKAGES[*]}" '
      $2 == "install" && $3 == "ok" && $4 == "installed" { installed[$1] = 1 }
      END { n = split(wanted, w, " "); for (i = 1; i <= n; i++) if (!(w[i] in installed)) print w[i] }')

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
