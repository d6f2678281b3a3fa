#!/usr/bin/env bash
# nwprobe against the Linux sapsim: the NetWeaver stand-in as a program
# loads it from its own directory, natively or (with --wine) the Windows
# build under Wine, where every call goes through a __stdcall entry.
#
#   sim/rfclib/nwprobe_test.sh [--wine] SAPSIM NWPROBE
#
# Exit 0 when the probe prints what it should, 1 otherwise, 77 (skipped)
# when Wine or the Windows build is missing, unless CI=true.
set -u

runner=
if [ "${1:-}" = --wine ]; then
  runner=wine
  shift
fi
sapsim=${1:?usage: nwprobe_test.sh [--wine] SAPSIM NWPROBE}
probe=${2:?usage: nwprobe_test.sh [--wine] SAPSIM NWPROBE}

missing() {
  echo "nwprobe_test: $1" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
if [ -n "$runner" ]; then
  command -v wine >/dev/null 2>&1 || missing "wine is not installed"
  export WINEPREFIX=${WINEPREFIX:-/work/wineprefix} WINEDEBUG=-all
fi
[ -f "$probe" ] || missing "no probe at $probe"
[ -x "$sapsim" ] || missing "no sapsim at $sapsim"
probe=$(cd "$(dirname "$probe")" && pwd)/$(basename "$probe")
sapsim=$(cd "$(dirname "$sapsim")" && pwd)/$(basename "$sapsim")

work=$(mktemp -d /tmp/nwprobe_test.XXXXXX)
# The sim tests' range, by the rule of their fixture: no other running test
# process has this script's process id.
pid=$$
host="127.$((100 + pid / 16384 % 70)).$((pid / 64 % 256)).$((pid % 64 * 3 + 1))"
sapsim_pid=
cleanup() {
  if [ -n "$sapsim_pid" ]; then kill "$sapsim_pid" 2>/dev/null; wait "$sapsim_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

cat >scenario.json <<JSON
{"systems":[
  {"name":"PRD","host":"$host","sysnr":"00",
   "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
   "versions":[{"interface":"XMB","version":"0.1"},{"interface":"XAL","version":"1.10"}]}
]}
JSON
"$sapsim" --log sapsim.log scenario.json >sapsim.out 2>sapsim.err &
sapsim_pid=$!
for _ in $(seq 100); do
  grep -q '^sapsim ready$' sapsim.out 2>/dev/null && break
  sleep 0.05
done
grep -q '^sapsim ready$' sapsim.out || { echo "sapsim did not start: $(cat sapsim.err)" >&2; exit 1; }

failures=0
# expect NAME PASSWORD EXPECTED_EXIT EXPECTED_STDOUT ARGS...
expect() {
  local name=$1 password=$2 want_exit=$3 want=$4
  shift 4
  local got status
  got=$(printf '%s\n' "$password" | $runner "$probe" "$@" 2>probe.err; echo "exit $?")
  status=${got##*exit }
  got=$(printf '%s' "${got%exit *}" | tr -d '\r')
  if [ "$status" != "$want_exit" ] || [ "$got" != "$want" ]; then
    echo "FAIL $name (exit $status, want $want_exit)" >&2
    printf 'got:\n%s\nwant:\n%s\n' "$got" "$want" >&2
    cat probe.err >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

version="version 7500.0.12 '7500.0.12 (7.50 patch level 12, stand-in)'"
expect "open, rows field by field, an exception, close" Secret1 0 "$version
open code=0 group=0 key='' message=''
row 'XMB|0.1       '
row 'XAL|1.10      '
past the end 25
logoff code=5 group=1 key='NOT_LOGGED_ON' message='SXMI_LOGOFF: exception NOT_LOGGED_ON'
close 0" "$host" 00 100 MONITOR
expect "refused logon" wrong 1 "$version
open code=2 group=3 key='RFC_LOGON_FAILURE' message='Name or password is incorrect (repeat logon)'" \
  "$host" 00 100 MONITOR
expect "nothing listens" Secret1 1 "$version
open code=1 group=4 key='RFC_COMMUNICATION_FAILURE' message='partner '$host:3342' not reached'" \
  "$host" 42 100 MONITOR

if ! grep -q '"via":"RfcOpenConnection"' sapsim.log; then
  echo "FAIL sapsim's log names no RfcOpenConnection" >&2
  failures=$((failures + 1))
fi
[ ! -e Dev_Rfc.Trc ] || { echo "FAIL the NetWeaver stand-in wrote Dev_Rfc.Trc" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "all nwprobe cases passed${runner:+ under Wine}"
