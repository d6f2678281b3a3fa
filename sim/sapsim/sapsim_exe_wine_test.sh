#!/usr/bin/env bash
# The Windows build sapsim.exe under Wine, serving the Linux sensor on the
# loopback address 127.177.0.9, port 3301: started in the background with its
# output in files, waited for with the Linux sapsim's --wait-ready, scanned,
# refused a second time on its endpoint, and stopped with taskkill.
#
#   sim/sapsim/sapsim_exe_wine_test.sh SAPSIM_EXE SAPSIM VELOTRIX VELOTRIX_PASSWD
#
# Exit 0 when every check passes, 1 on a failure, 77 (skipped) when Wine or the
# Windows build is missing, unless CI=true, where a missing tool fails.
set -u

usage="usage: sapsim_exe_wine_test.sh SAPSIM_EXE SAPSIM VELOTRIX VELOTRIX_PASSWD"
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
sapsim_exe=$(absolute "${1:?$usage}")
sapsim=$(absolute "${2:?$usage}")
velotrix=$(absolute "${3:?$usage}")
passwd=$(absolute "${4:?$usage}")
repo=$(cd "$(dirname "$0")/../.." && pwd)

missing() {
  echo "sapsim_exe_wine_test: $1" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
command -v wine >/dev/null 2>&1 || missing "wine is not installed"
[ -f "$sapsim_exe" ] || missing "no Windows build at $sapsim_exe (cmake --preset win32 && cmake --build build/win32)"

export WINEPREFIX=${WINEPREFIX:-$repo/build/wineprefix} WINEDEBUG=-all
host=127.177.0.9
work=$(mktemp -d /tmp/sapsim_exe_wine.XXXXXX)
wine_pid=
cleanup() {
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then
    [ -s "$work/sapsim.pid" ] && wine taskkill /f /pid "$(tr -d '\r\n' <"$work/sapsim.pid")" >/dev/null 2>&1
    kill "$wine_pid" 2>/dev/null
    wait "$wine_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

failures=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name" >&2
    failures=$((failures + 1))
    return 1
  fi
}

cat >scenario.json <<EOF
{"systems":[{"name":"PRD","host":"$host","sysnr":"01",
  "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
  "work_processes":[{"WP_TYP":"DIA","WP_BNAME":"SMITH","count":2},{"WP_TYP":"DIA"},{"WP_TYP":"BTC"}]}]}
EOF
wine "$sapsim_exe" --log sapsim.log --pid-file sapsim.pid scenario.json >sapsim.out 2>sapsim.err &
wine_pid=$!
if ! "$sapsim" --wait-ready sapsim.out sapsim.err 60; then
  echo "FAIL sapsim.exe did not get ready" >&2
  exit 1
fi
echo "ok   ready, as --wait-ready of the Linux sapsim reads it"
check "the pid file holds digits and CR LF" grep -qaxE '[0-9]+'$'\r' sapsim.pid

# A scan of the Linux sensor.
root="$work/root"
dir="$root/Program Files/PRTG Network Monitor/Custom Sensors/ExeXml"
mkdir -p "$dir" "$root/work"
password=$(printf 'Secret1' | "$passwd" 2>/dev/null)
printf '%s\n' 'Extcompany.: ACME' 'Extproduct.: VELOTRIX' 'Destination: PRD' 'Client.....: 100' \
  'User.......: MONITOR' "$password" 'Language...: E' 'Mode.......: R/3' \
  "Hostname...: $host" 'Sysnr......: 01' "Gwhost.....: $host" 'Gwservice..: sapgw01' \
  >"$dir/PRD.P00"
document=$(cd "$root/work" && VELOTRIX_ROOT="$root" "$velotrix" PRD)
status=$?
check "the sensor's scan (exit $status)" \
  grep -qF '<Text>(PRD) Work-Processes: Dialog=2/3, Batch=0/1</Text>' <<<"$document"
[ $status -eq 0 ] || printf '%s\n' "$document" >&2

# The log as on Linux: LF line ends, the open and the calls.
open_line='^\{"event":"open","system":"PRD","via":"[A-Za-z]+","client":"100","user":"MONITOR *",'
open_line+='"language":"E","password_length":[0-9]+,"logon":"ok"\}$'
check "the log has LF line ends" bash -c "! grep -q $'\r' sapsim.log"
check "the log has the open" grep -qE "$open_line" sapsim.log || cat sapsim.log >&2
check "the log has the work-process call" grep -q '"function":"SXMI_XMB_WP_LIST_READ"' sapsim.log

# The endpoint is taken: a second sapsim.exe is refused.
second=$(wine "$sapsim_exe" scenario.json 2>&1 </dev/null)
status=$?
check "a second sapsim.exe on the endpoint ends with 2 (got $status)" [ $status -eq 2 ]
check "and names the endpoint" grep -qF "sapsim: cannot listen on $host:3301 (PRD): " <<<"$second"

# taskkill ends it.
wine taskkill /f /pid "$(tr -d '\r\n' <sapsim.pid)" >/dev/null 2>&1
for _ in $(seq 100); do
  kill -0 "$wine_pid" 2>/dev/null || break
  sleep 0.1
done
check "taskkill /f ended sapsim.exe" bash -c "! kill -0 $wine_pid 2>/dev/null"
wait "$wine_pid" 2>/dev/null
wine_pid=

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "sapsim.exe served under Wine"
