#!/bin/sh
# Every export of the two stand-ins is __stdcall on 32-bit Windows: their
# export sources, compiled for i686 with MinGW, define each function of
# exported_names.txt as _Name@N, N the bytes of its arguments, and none as
# the cdecl _Name. Exit status 77 (skipped) without the MinGW compiler.
#
#   stdcall_test.sh SOURCE_DIR NAMES
set -eu
root=${1:?usage: stdcall_test.sh SOURCE_DIR NAMES}
names=${2:?}
cxx=i686-w64-mingw32-g++
nm=i686-w64-mingw32-nm
if ! command -v $cxx >/dev/null 2>&1 || ! command -v $nm >/dev/null 2>&1; then
  echo "stdcall_test: $cxx or $nm not found" >&2
  exit 77
fi

work=$(mktemp -d /tmp/stdcall_test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

for pair in classic_exports.cpp:classic nw_exports.cpp:nw; do
  source=${pair%%:*} section=${pair#*:}
  object=$work/${source%.cpp}.o
  $cxx -std=c++20 -O1 -Wall -Wextra -I"$root" -I"$root/src" -c "$root/sim/rfclib/$source" \
    -o "$object"
  $nm "$object" | awk '$2 == "T" { print $3 }' >"$work/defined"
  awk -v section="[$section]" '/^\[/ { current = $0; next }
    current == section && NF == 2 { print $1, $2 }' "$names" >"$work/expected"
  if [ ! -s "$work/expected" ]; then
    echo "stdcall_test: no names for [$section] in $names" >&2
    failed=1
  fi
  count=0
  while read -r name bytes; do
    count=$((count + 1))
    if ! grep -qx "_${name}@${bytes}" "$work/defined"; then
      echo "stdcall_test: $source does not define _${name}@${bytes}; it has:" >&2
      grep -E "^_${name}(@|\$)" "$work/defined" >&2 || echo "  (nothing of that name)" >&2
      failed=1
    fi
    if grep -qx "_${name}" "$work/defined"; then
      echo "stdcall_test: $source defines ${name} as cdecl (_${name})" >&2
      failed=1
    fi
  done <"$work/expected"
  echo "$source: $count functions checked"
done

exit $failed
