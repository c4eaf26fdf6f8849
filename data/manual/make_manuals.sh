#!/bin/sh
# Renders the manuals from their HTML sources with oxel-render (tools/assets).
#   cmake -S tools/assets -B /tmp/oxel-assets && cmake --build /tmp/oxel-assets
#   sh data/manual/make_manuals.sh [/tmp/oxel-assets/oxel-render]
set -e
here=$(cd "$(dirname "$0")" && pwd)
render=${1:-/tmp/oxel-assets/oxel-render}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-root}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$render" manual "$here/src/DE_Manual_Oxel_Connect.html" "$here/DE_Manual_Oxel_Connect.pdf" "Oxel Connect – Bedienungsanleitung"
"$render" manual "$here/src/EN_Manual_Oxel_Connect.html" "$here/EN_Manual_Oxel_Connect.pdf" "Oxel Connect – User Manual"
