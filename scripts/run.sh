#!/usr/bin/env bash
# Sets up, builds in Release and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel 2
if [ -x build/ui/gentrans ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    exec xvfb-run -a build/ui/gentrans "$@"
  fi
  exec build/ui/gentrans "$@"
fi
exec build/cli/gentrans-cli "$@"
