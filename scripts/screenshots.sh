#!/usr/bin/env bash
# Builds the window and writes pictures of its three pages after a default run into a folder
# (default: screenshots/), for comparing the window with its layout by eye. Draws offscreen
# unless QT_QPA_PLATFORM says otherwise.
#   bash scripts/screenshots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-screenshots}
build_dir=${GENTRANS_BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --parallel 2 --target window_screenshots
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/tests/ui/window_screenshots" "$folder"
