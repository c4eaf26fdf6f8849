#!/usr/bin/env bash
# Pictures of every window, German and English, at 100 % and 200 % scaling,
# on a 1920 x 1080 Xvfb screen (200 % makes it 960 x 540 logical pixels).
#
#   ./scripts/screenshots.sh [FOLDER]      (default: ./screenshots)
#
# Names: <window>_<de|en>_<100|200>.png; screen_small_* shows the main window
# on the whole screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/screenshots}" && cd "${1:-$root/screenshots}" && pwd)"
"$root/scripts/install-deps.sh"
build="${OXEL_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target tst_screens

for scale in 1 2; do
  echo "== ${scale}00 %"
  # The test program points the settings folders at a temporary folder itself.
  QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" QT_ENABLE_HIGHDPI_SCALING=0 LC_ALL=C.UTF-8 \
  OXEL_SCREENS_DIR="$out" OXEL_SCREENS_SUFFIX="_${scale}00" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tests/e2e/tst_screens" -silent
done
echo "pictures in $out"
