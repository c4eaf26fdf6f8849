#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it into an empty root
# and runs the programs from there: in a folder of their own, with fresh
# settings folders and no display.
#   package_test.sh BUILD_DIR [CPACK]
set -euo pipefail
build="$(cd "$1" && pwd)"
cpack="${2:-cpack}"
work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cpack -G DEB"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/pkg/oxel-connect_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $work/pkg"
deb="${debs[0]}"
echo "$(basename "$deb")"

echo "== control"
control="$(dpkg-deb -f "$deb")"
echo "$control" | grep -E '^(Package|Version|Section|Depends|Maintainer):'
echo "$control" | grep -q '^Section: science$' || fail "section"
# Computed from the binaries, not written by hand.
echo "$control" | grep -Eq '^Depends:.*libqt6widgets6' || fail "Qt libraries missing from Depends"
echo "$control" | grep -Eq '^Depends:.*libc6' || fail "libc6 missing from Depends"

if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
fi

echo "== unpack"
root="$work/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
share="$root/usr/share"
for f in "$bin/oxel-connect" "$bin/oxel-connect-cli" \
         "$share/oxel-connect/products.json" "$share/oxel-connect/Oxel.ico" "$share/oxel-connect/thicknessA.png" \
         "$share/oxel-connect/manual/DE_Manual_Oxel_Connect.pdf" "$share/oxel-connect/manual/EN_Manual_Oxel_Connect.pdf" \
         "$share/oxel-connect/sim/ThicknessA.json" \
         "$share/applications/de.harvik.OxelConnect.desktop" "$share/metainfo/de.harvik.OxelConnect.metainfo.xml" \
         "$share/mime/packages/de.harvik.OxelConnect.xml" \
         "$share/icons/hicolor/scalable/apps/de.harvik.OxelConnect.svg" \
         "$share/icons/hicolor/48x48/apps/de.harvik.OxelConnect.png" \
         "$share/man/man1/oxel-connect.1.gz" "$share/man/man1/oxel-connect-cli.1.gz" \
         "$share/doc/oxel-connect/copyright"; do
  [ -e "$f" ] || fail "not in the package: ${f#$root}"
done
# Sources of the pictures and manuals stay out.
if [ -e "$share/oxel-connect/src" ] || [ -e "$share/oxel-connect/manual/src" ]; then fail "sources packaged"; fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$share/applications/de.harvik.OxelConnect.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$share/metainfo/de.harvik.OxelConnect.metainfo.xml" || fail "appstreamcli validate"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database"
  grep -q 'application/x-oxel-mes:\*\.mes' "$share/mime/globs" || fail ".mes not in the MIME globs"
fi
for page in oxel-connect oxel-connect-cli; do
  zcat "$share/man/man1/$page.1.gz" | grep -qF '\fB\-\-version' || fail "man page $page without --version"
done

echo "== run from the unpacked root"
# Nothing of the build: a folder of their own, fresh settings, no display.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cd "$work/home"
run_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
         XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8)

[ "$("${run_env[@]}" "$bin/oxel-connect-cli" --version)" = "oxel-connect-cli V1.31" ] || fail "cli --version"
[ "$("${run_env[@]}" "$bin/oxel-connect" --version)" = "oxel-connect V1.31" ] || fail "oxel-connect --version"
"${run_env[@]}" "$bin/oxel-connect" --help | grep -q '^Usage: oxel-connect' || fail "oxel-connect --help"
rc=0; "${run_env[@]}" "$bin/oxel-connect" --no-such-option 2>"$work/err" || rc=$?
[ "$rc" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] || fail "unknown option: exit $rc, $(cat "$work/err")"

"${run_env[@]}" "$bin/oxel-connect-cli" --demo ThicknessA --lang en read m001 >"$work/read.txt" 2>"$work/read.err" \
  || { cat "$work/read.err"; fail "cli read"; }
grep -q 'Count 20' "$work/read.txt" || { cat "$work/read.txt"; fail "cli read: no statistics"; }
if grep -q 'product data' "$work/read.err"; then cat "$work/read.err"; fail "product data not found"; fi

# The programs read the installed data, not a build tree's: spoilt product data is noticed.
cp -a "$root" "$work/spoilt"
echo '{' >"$work/spoilt/usr/share/oxel-connect/products.json"
"${run_env[@]}" "$work/spoilt/usr/bin/oxel-connect-cli" --demo ThicknessA --lang en info >/dev/null 2>"$work/spoilt.err" || true
grep -q 'product data' "$work/spoilt.err" || fail "the installed product data were not the ones read"

echo "== window, offscreen"
"${run_env[@]}" QT_QPA_PLATFORM=offscreen "$bin/oxel-connect" --demo >"$work/win.out" 2>"$work/win.err" &
pid=$!
# Up once it listens for later starts (a socket in the runtime folder) ...
for _ in $(seq 1 150); do
  for s in "$work"/run/oxel-connect-*; do [ -S "$s" ] && break 2; done
  kill -0 "$pid" 2>/dev/null || { cat "$work/win.err"; fail "the window program ended"; }
  sleep 0.2
done
# ... and a second start hands over to it and ends at once.
"${run_env[@]}" QT_QPA_PLATFORM=offscreen timeout 20 "$bin/oxel-connect" || fail "second start did not hand over"
kill -0 "$pid" 2>/dev/null || { cat "$work/win.err"; fail "the window program ended"; }
if grep -q 'product data' "$work/win.err"; then cat "$work/win.err"; fail "window: product data not found"; fi
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "package test passed"
