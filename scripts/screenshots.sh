#!/usr/bin/env bash
# Builds the window and writes pictures of its pages after a sweep into a folder (default:
# screenshots/), one subfolder per screen: 1366x768, 1920x1080, 2560x1440 and 2560x1440 at scale
# factor 2, for comparing the window with its layout by eye. Draws offscreen.
#   bash scripts/screenshots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-screenshots}
build_dir=${GENTRANS_BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --parallel 2 --target window_screenshots
screens=$(mktemp -d)
trap 'rm -rf "$screens"' EXIT
for screen in 1366x768:1 1920x1080:1 2560x1440:1 2560x1440:2; do
  size=${screen%:*}
  scale=${screen#*:}
  config="$screens/$size.json"
  printf '{"screens": [{"name": "s", "x": 0, "y": 0, "width": %s, "height": %s, "logicalDpi": 96, "dpr": 1}]}\n' \
    "${size%x*}" "${size#*x}" >"$config"
  name=$size
  [ "$scale" = 1 ] || name="$size-scale$scale"
  QT_QPA_PLATFORM="offscreen:configfile=$config" QT_SCALE_FACTOR=$scale \
    "$build_dir/tests/ui/window_screenshots" "$folder/$name"
done
