#!/usr/bin/env bash
# The Windows build of the RFC library stand-in (rfcprobe.exe) against the
# Linux sapsim, under Wine, on a loopback address of its own.
#
#   sim/rfclib/rfcprobe_wine_test.sh SAPSIM RFCPROBE_EXE
#
# Exit 0 when every case passes, 1 on a failure, 77 (skipped) when Wine or the
# Windows build is missing, unless CI=true, where a missing tool fails.
set -u

sapsim=${1:?usage: rfcprobe_wine_test.sh SAPSIM RFCPROBE_EXE}
probe=${2:?usage: rfcprobe_wine_test.sh SAPSIM RFCPROBE_EXE}

missing() {
  echo "rfcprobe_wine_test: $1" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
command -v wine >/dev/null 2>&1 || missing "wine is not installed"
[ -f "$probe" ] || missing "no Windows build at $probe (cmake --preset win32 && cmake --build build/win32)"
[ -x "$sapsim" ] || missing "no sapsim at $sapsim"

export WINEPREFIX=${WINEPREFIX:-/work/wineprefix} WINEDEBUG=-all
probe=$(cd "$(dirname "$probe")" && pwd)/$(basename "$probe")
sapsim=$(cd "$(dirname "$sapsim")" && pwd)/$(basename "$sapsim")

work=$(mktemp -d /tmp/rfcprobe_wine.XXXXXX)
host="127.$((200 + $$ % 50)).$(($$ / 50 % 250)).$((1 + $$ % 200))"
sapsim_pid=
cleanup() {
  if [ -n "$sapsim_pid" ]; then kill "$sapsim_pid" 2>/dev/null; wait "$sapsim_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

cat >scenario.json <<EOF
{"systems":[
  {"name":"PRD","host":"$host","sysnr":"00",
   "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
   "versions":[{"interface":"XMB","version":"0.1"},{"interface":"XAL","version":"1.10"}]},
  {"name":"GW","host":"$host","port":3347,
   "functions":{"SXMI_VERSIONS_GET":{"garbage":true}}},
  {"name":"EXC","host":"$host","sysnr":"02",
   "functions":{"SXMI_VERSIONS_GET":{"rc":2,"exception":"NO_LUCK","at":"receive"}}}
]}
EOF
"$sapsim" --log sapsim.log scenario.json >sapsim.out 2>sapsim.err &
sapsim_pid=$!
for _ in $(seq 100); do
  grep -q '^sapsim ready$' sapsim.out 2>/dev/null && break
  sleep 0.05
done
grep -q '^sapsim ready$' sapsim.out || { echo "sapsim did not start: $(cat sapsim.err)" >&2; exit 1; }

failures=0
crlf() { sed 's/$/\r/'; }

# expect NAME PASSWORD EXPECTED_EXIT EXPECTED_STDOUT ARGS...
expect() {
  local name=$1 password=$2 want_exit=$3 want=$4
  shift 4
  local got status
  got=$(printf '%s\n' "$password" | wine "$probe" "$@" 2>probe.err; echo "exit $?")
  status=${got##*exit }
  got=${got%exit *}
  if [ "$status" != "$want_exit" ] || [ "$got" != "$(printf '%s\n' "$want" | crlf)"$'\n' ]; then
    echo "FAIL $name (exit $status, want $want_exit)" >&2
    printf 'got:\n%s\nwant:\n%s\n' "$got" "$want" >&2
    cat probe.err >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

fresh="fresh key='' status='' message='' internal=''"

expect "application server, two handles" Secret1 0 "$fresh
open 1
open 2
RfcCall 0
RfcReceive 0
row 'XMB0.1       '
row 'XAL1.10      '
closed" --twice "$host" 0 100 monitor E

printf 'DEST=PRD\r\nTYPE=A\r\nASHOST=%s\r\nSYSNR=00\r\nDEST=VIAGW\nTYPE=2\nGWHOST=%s\nGWSERV=sapgw00\n' \
  "$host" "$host" >SapRfc.ini
expect "destination file, type A" Secret1 0 "$fresh
open 1
RfcCall 0
RfcReceive 0
row 'XMB0.1       '
row 'XAL1.10      '
closed" --dest PRD 100 MONITOR E
expect "destination file, type 2" Secret1 0 "$fresh
open 1
RfcCall 0
RfcReceive 0
row 'XMB0.1       '
row 'XAL1.10      '
closed" --dest VIAGW 100 MONITOR E

rm -f Dev_Rfc.Trc
expect "logon rejected" wrong 1 "$fresh
open 0
error key='RFC_ERROR_LOGON_FAILURE' status='' message='Name or password is incorrect (repeat logon)' internal=''" \
  "$host" 0 100 MONITOR E
expect "unknown destination" Secret1 1 "$fresh
open 0
error key='RFC_ERROR_COMMUNICATION' status='' message='destination QAS not found in SapRfc.ini' internal=''" \
  --dest QAS 100 MONITOR E
expect "not a loopback address" Secret1 1 "$fresh
open 0
error key='RFC_ERROR_COMMUNICATION' status='' message='partner '10.20.30.40' is not a local simulator' internal=''" \
  10.20.30.40 0 100 MONITOR E
expect "nothing listens" x 1 "$fresh
open 0
error key='RFC_ERROR_COMMUNICATION' status='' message='partner '$host:3311' not reached' internal=''" \
  "$host" 11 100 MONITOR E
expect "garbage answer without a handler" x 1 "$fresh
open 1
RfcCall 0
RfcReceive 1
error key='RFC_ERROR_COMMUNICATION' status='' message='connection to partner broken' internal=''
closed" --gateway "$host" 3347 100 MONITOR E
expect "exception" x 1 "$fresh
open 1
RfcCall 0
RfcReceive 2 NO_LUCK
error key='RFC_ERROR_APPLICATION_EXCEPTION' status='' message='SXMI_VERSIONS_GET: simulated failure' internal=''
closed" "$host" 2 100 MONITOR E

# The trace file: LF line ends, one block per failure, no password.
want_trace='**** ERROR RfcOpen {TIME}
ERROR       Name or password is incorrect (repeat logon)
**** ERROR RfcOpenEx {TIME}
ERROR       destination QAS not found in SapRfc.ini
**** ERROR RfcOpen {TIME}
ERROR       partner '"'"'10.20.30.40'"'"' is not a local simulator
**** ERROR RfcOpen {TIME}
ERROR       partner '"'$host:3311'"' not reached
**** ERROR RfcReceive {TIME}
ERROR       connection to partner broken
**** ERROR RfcReceive {TIME}
ERROR       SXMI_VERSIONS_GET: simulated failure'
got_trace=$(sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/{TIME}/' Dev_Rfc.Trc)
if [ "$got_trace" != "$want_trace" ] || grep -q $'\r' Dev_Rfc.Trc || grep -q Secret1 Dev_Rfc.Trc; then
  echo "FAIL trace file" >&2
  cat -A Dev_Rfc.Trc >&2
  failures=$((failures + 1))
else
  echo "ok   trace file"
fi

# sapsim saw what the Windows program sent.
kill "$sapsim_pid"
wait "$sapsim_pid"
status=$?
sapsim_pid=
want_log='{"event":"open","system":"PRD","via":"RfcOpen","client":"100","user":"monitor","language":"E","password_length":7,"logon":"ok"}
{"event":"open","system":"PRD","via":"RfcOpenEx","client":"100","user":"MONITOR","language":"E","password_length":7,"logon":"ok"}
{"event":"open","system":"GW","via":"RfcOpen","client":"100","user":"MONITOR","language":"E","password_length":1,"logon":"ok"}
{"event":"open","system":"PRD","via":"RfcOpen","client":"100","user":"MONITOR","language":"E","password_length":5,"logon":"rejected"}
{"event":"call","system":"GW","function":"SXMI_VERSIONS_GET","exporting":{"INTERFACE":"*  "},"tables":{"VERSIONS":0},"rc":0,"exception":"","garbage":true}
{"event":"call","system":"EXC","function":"SXMI_VERSIONS_GET","exporting":{"INTERFACE":"*  "},"tables":{"VERSIONS":0},"rc":2,"exception":"NO_LUCK"}'
missing_lines=$(printf '%s\n' "$want_log" | grep -vxF -f sapsim.log)
if [ "$status" != 0 ] || [ -n "$missing_lines" ] || grep -q Secret1 sapsim.log; then
  echo "FAIL sapsim log (sapsim exit $status)" >&2
  printf 'missing:\n%s\nlog:\n' "$missing_lines" >&2
  cat sapsim.log >&2
  failures=$((failures + 1))
else
  echo "ok   sapsim log"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all rfcprobe cases passed under Wine"
