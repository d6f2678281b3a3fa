#!/bin/sh
# The stand-ins' export tables hold exactly the plain names that
# exported_names.txt lists for them, and no decorated (@) name: the .so files
# of this build (objdump -T) and, when the Windows build has made them, the
# DLLs (objdump -p).
#
#   export_tables_test.sh NAMES LIBRFCCM_SO LIBSAPNWRFC_SO WIN32_BIN_DIR
set -eu
names=${1:?usage: export_tables_test.sh NAMES CLASSIC_SO NW_SO WIN32_BIN_DIR}
classic_so=${2:?}
nw_so=${3:?}
win32_bin=${4:?}

work=$(mktemp -d /tmp/export_tables.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

# The names of one section, sorted.
expected() {
  awk -v section="[$1]" '
    /^\[/ { current = $0; next }
    current == section && NF == 2 { print $1 }' "$names" | LC_ALL=C sort
}

# Compares the names a library exports with its section.
check() {
  label=$1 section=$2 actual=$3
  expected "$section" >"$work/expected"
  LC_ALL=C sort -u "$actual" >"$work/actual"
  if [ ! -s "$work/expected" ]; then
    echo "export_tables_test: no names for [$section] in $names" >&2
    failed=1
    return
  fi
  if grep -q @ "$work/actual"; then
    echo "export_tables_test: $label exports decorated names:" >&2
    grep @ "$work/actual" >&2
    failed=1
  fi
  if ! diff -u "$work/expected" "$work/actual" >"$work/diff"; then
    echo "export_tables_test: $label does not export exactly [$section]:" >&2
    cat "$work/diff" >&2
    failed=1
  else
    echo "$label: $(wc -l <"$work/actual") plain names, as listed"
  fi
}

# The functions an ELF library defines in its dynamic symbol table.
elf_exports() {
  objdump -T "$1" | awk '$2 == "g" && $3 == "DF" && $4 != "*UND*" { print $NF }'
}

# The names of a DLL's export name table.
pe_exports() {
  $pe_objdump -p "$1" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[ \t]*\[ *[0-9]+\]/ { print $NF; next }
    inside && NF == 0 { inside = 0 }'
}

elf_exports "$classic_so" >"$work/classic_so"
check "$(basename "$classic_so")" classic "$work/classic_so"
elf_exports "$nw_so" >"$work/nw_so"
check "$(basename "$nw_so")" nw "$work/nw_so"

pe_objdump=objdump
if command -v i686-w64-mingw32-objdump >/dev/null 2>&1; then
  pe_objdump=i686-w64-mingw32-objdump
fi
for pair in librfc32.dll:classic sapnwrfc.dll:nw; do
  dll=$win32_bin/${pair%%:*}
  if [ ! -f "$dll" ]; then
    echo "note: $dll not built; its export table is not checked"
    continue
  fi
  pe_exports "$dll" >"$work/dll"
  check "${pair%%:*}" "${pair#*:}" "$work/dll"
done

exit $failed
