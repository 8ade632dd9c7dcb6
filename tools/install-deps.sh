#!/usr/bin/env bash
# Installs the Debian packages KOVRAT needs to build, test and run, and only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  clang
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-websockets-dev qt6-multimedia-dev
  qt6-svg-dev qt6-httpserver-dev qt6-image-formats-plugins libqt6sql6-sqlite libqt6sql6-psql
  postgresql
  libssl-dev openssl zlib1g-dev libisal-dev libvorbis-dev libogg-dev libopus-dev
  libgtest-dev libgmock-dev libbenchmark-dev libbox2d-dev libsimdjson-dev rapidjson-dev valgrind
  clang libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri libgl-dev libegl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-roboto-unhinted
  python3
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# Nothing to say when nothing is missing: `make run` calls this on every start.
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi
# --check: name what is missing and install nothing.
if [[ "${1:-}" == "--check" ]]; then
  echo "install-deps: missing ${missing[*]}"
  exit 1
fi

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
