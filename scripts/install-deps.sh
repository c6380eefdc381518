#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; quick when all are there.
set -euo pipefail
packages=(build-essential cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libqcustomplot-dev qt6-svg-dev libgl-dev xvfb xauth openbox x11-utils
          fonts-liberation fonts-dejavu-core fonts-urw-base35 libwmf-bin ccache groff-base
          libeigen3-dev pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas
          python3-distributed python3-tqdm libceres-dev python3-xarray python3-jinja2
          python3-matplotlib clang-format-14)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
