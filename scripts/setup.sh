#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and play.
# Packages already present are skipped; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git clang clang-format libclang-rt-14-dev libomp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsleef-dev libjpeg62-turbo-dev libpng-dev libdeflate-dev libsdl2-dev libmpg123-dev
  lame ffmpeg
  xvfb openbox xdotool valgrind python3
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${run_as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
