#!/usr/bin/env bash
# Measures the loopback cost of one RFC call through the stand-in (open with
# logon + SXMI_VERSIONS_GET + close) against a bare TCP connect and close to
# the same sapsim, in one run.
#
#   bench/rfc_call.sh [ITERATIONS] [--log]     (--log: sapsim writes its log)
set -euo pipefail
cd "$(dirname "$0")/.."
iterations=${1:-2000}
build=build/linux
if [ ! -x "$build/bin/rfc_call_bench" ] || [ ! -x "$build/bin/sapsim" ]; then
  cmake --preset linux >/dev/null
  cmake --build "$build" --target sapsim rfc_call_bench >/dev/null
fi
work=$(mktemp -d /tmp/rfc_call_bench.XXXXXX)
host="127.$((200 + $$ % 50)).$(($$ / 50 % 250)).$((1 + $$ % 200))"
cat >"$work/scenario.json" <<JSON
{"systems":[{"name":"BENCH","host":"$host","sysnr":"00",
  "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}]}]}
JSON
log_args=()
if [ "${2:-}" = --log ]; then log_args=(--log "$work/sapsim.log"); fi
"$build/bin/sapsim" "${log_args[@]}" "$work/scenario.json" >"$work/out" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q 'sapsim ready' "$work/out" && break; sleep 0.05; done
"$build/bin/rfc_call_bench" "$host" 0 "$iterations"
