#!/bin/bash
# The shipped exe must load on every Windows from XP SP2 on: it may import
# only functions that XP SP2 itself exports, from DLLs every Windows has.
#   check-imports.sh EXE OBJDUMP [LIST]
# LIST (default xp-sp2-imports.txt beside this script) holds one "dll function"
# pair per line for every function checked to exist on Windows XP SP2. A
# function newer than XP is loaded at run time with a fallback, never imported.
set -euo pipefail
exe="$1"; objdump="$2"
list="${3:-$(dirname "$0")/xp-sp2-imports.txt}"
headers=$("$objdump" -p "$exe")
grep -q 'Magic.*010b' <<<"$headers" || { echo "$exe is not PE32"; exit 1; }
grep -q 'Subsystem.*00000002' <<<"$headers" || { echo "$exe is not a GUI program"; exit 1; }
# "dll function" for each import ("dll #ordinal" for one by ordinal), from the import tables.
imports=$(awk '
  /^[ \t]*DLL Name: / { dll = tolower($3); next }
  /^[ \t]*$/ { dll = "" }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print dll, $3 }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && NF == 2 && $2 ~ /^[0-9]+$/ { print dll, "#" $2 }
' <<<"$headers" | sort -u)
[ -n "$imports" ] || { echo "no imports found in $exe"; exit 1; }
known=$(grep -v '^#' "$list" | awk 'NF == 2 { print tolower($1), $2 }' | sort -u)
bad=0
while read -r dll fn; do
  if ! grep -qxF "$dll $fn" <<<"$known"; then
    if grep -q "^$dll " <<<"$known"; then
      echo "FORBIDDEN import: $dll $fn is not known to exist on Windows XP SP2 ($list)"
    else
      echo "FORBIDDEN import: $dll (not a DLL that every Windows from XP SP2 on has)"
    fi
    bad=1
  fi
done <<<"$imports"
echo "$(wc -l <<<"$imports") functions from $(cut -d' ' -f1 <<<"$imports" | sort -u | wc -l) DLLs: $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')"
exit $bad
