#!/usr/bin/env bash
# oxel-connect as a process, without a display unless offscreen is asked for:
#   app_test.sh OXEL_CONNECT OXEL_CONNECT_CLI
set -euo pipefail
app="$1"
cli="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/run" && chmod 700 "$work/run"
run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/config"
     XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8)
cd "$work"

echo "== command line, no display"
out="$("${run[@]}" "$app" --help)" || fail "--help: exit $?"
grep -q '^Usage: oxel-connect' <<<"$out" || fail "--help: $out"
grep -q -- '--version' <<<"$out" || fail "--help does not list --version"
for v in -v --version; do
  [ "$("${run[@]}" "$app" $v)" = "oxel-connect V1.31" ] || fail "$v"
done
[ "$("${run[@]}" "$app" -h | head -1)" = "$(head -1 <<<"$out")" ] || fail "-h"
for bad in "--frob" "-x" "--demo NoSuchModel" "a.mes b.mes"; do
  rc=0
  # shellcheck disable=SC2086
  "${run[@]}" "$app" $bad >"$work/out" 2>"$work/err" || rc=$?
  [ "$rc" = 1 ] || fail "$bad: exit $rc"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$bad: not one line: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$bad: wrote to standard output"
  echo "$bad -> $(cat "$work/err")"
done

echo "== one instance"
"${run[@]}" "$cli" --demo ThicknessA read m001 --mes "$work/a.mes" >/dev/null || fail "cli could not make a .mes file"
offscreen=("${run[@]}" QT_QPA_PLATFORM=offscreen)

# True when something accepts connections on the socket $1 (a killed instance's socket refuses them).
accepts() {
  python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.settimeout(2); s.connect(sys.argv[1])' "$1" 2>/dev/null
}

# Waits until the instance with process id $1 accepts connections on its socket. Inode numbers
# are no test of a new socket: a recreated socket may get the old number back.
listening() {
  local pid="$1"
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || return 1
    for s in "$work"/run/oxel-connect-*; do
      if [ -S "$s" ] && accepts "$s"; then echo "$s"; return 0; fi
    done
    sleep 0.2
  done
  return 1
}

"${offscreen[@]}" "$app" --demo 2>"$work/first.err" &
first=$!
pids+=("$first")
sock="$(listening "$first")" || { cat "$work/first.err"; fail "first instance not listening"; }

# A second start with a file hands it over and ends; the first keeps running.
start=$(date +%s)
"${offscreen[@]}" timeout 30 "$app" a.mes || fail "second start with a file: exit $?"
[ $(( $(date +%s) - start )) -lt 10 ] || fail "second start took too long"
kill -0 "$first" || fail "first instance ended"

# Killed: its socket stays behind, and the next start still opens a window.
kill -9 "$first"
wait "$first" 2>/dev/null || true
[ -S "$sock" ] || fail "expected the killed instance's socket to remain"
! accepts "$sock" || fail "the killed instance's socket still accepts"
"${offscreen[@]}" "$app" --demo 2>"$work/next.err" &
next=$!
pids+=("$next")
listening "$next" >/dev/null || { cat "$work/next.err"; fail "no new instance after kill -9"; }
sleep 1
kill -0 "$next" || { cat "$work/next.err"; fail "new instance ended"; }
"${offscreen[@]}" timeout 30 "$app" || fail "the new instance did not take a later start"
kill "$next"
echo "app test passed"
