#!/bin/bash
# Proves, without running any 32-bit code, that the 32-bit build's Wine tests
# and the run command would get a consistent 32-bit world: the loader, the
# FreeTDS ODBC driver that Wine's odbc32 loads, the engine's stand-in library
# and the program itself, all i386/i686. A host whose kernel runs no 32-bit
# code cannot run those tests, so a mismatch would otherwise stay unseen there.
#   check-wine-wiring.sh WINEARCH ENGINE-STANDIN-DLL EXE OBJDUMP WORKDIR
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
arch="$1"; dll="$2"; exe="$3"; objdump="$4"; work="$5"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ "$arch" = win32 ] || fail "the 32-bit build registers its Wine tests with WINEARCH=$arch"

# What a test script sees after sourcing the shared environment, from a clean slate.
eval "$(env -i PATH="$PATH" HOME="$HOME" WINEARCH="$arch" bash -c \
  '. "$1/scripts/wine-env" && declare -p WINEARCH LMR_WINE LMR_TDS_ARCH LMR_BUILD_KIND' _ "$root" | sed 's/^declare -x /declare /')"
[ "${WINEARCH:-}" = win32 ] || fail "wine-env gives WINEARCH=${WINEARCH:-} for a 32-bit build (the prefix kind)"
[ "${LMR_BUILD_KIND:-}" = win32 ] || fail "wine-env gives build kind ${LMR_BUILD_KIND:-}"
loader=$(command -v "${LMR_WINE:-}" 2>/dev/null || true)
if [ -z "$loader" ]; then
  fail "the Wine loader ${LMR_WINE:-} is not installed (package wine32:i386; scripts/install-deps installs it)"
else
  file -L "$loader" | grep -q 'ELF 32-bit.*Intel 80386' || fail "the loader is not 32-bit: $(file -L "$loader")"
fi

# The stand-in started exactly as the tests start it, then its driver inspected.
rm -rf "$work"; mkdir -p "$work"
standin="$root/tools/tds_standin/standin-env"
if env LMR_TDS_ARCH="${LMR_TDS_ARCH:-}" "$standin" start "$work/standin" "$root/tests/database/wine_fixture.json" \
     --lifetime 30 > "$work/exports" 2> "$work/errors"; then
  driver=$(sed -n 's/^Driver = //p' "$work/standin/odbcinst.ini" | sort -u)
  [ "$(wc -l <<<"$driver")" = 1 ] || fail "odbcinst.ini names more than one driver: $driver"
  if [ -f "$driver" ]; then
    file -L "$driver" | grep -q 'ELF 32-bit.*Intel 80386' || fail "the ODBC driver for 32-bit Wine is not i386: $(file -L "$driver")"
  else
    fail "odbcinst.ini names a driver that does not exist: $driver"
  fi
  "$standin" stop "$work/standin"
else
  fail "the stand-in did not start for 32-bit Wine: $(cat "$work/errors")"
fi

# Every script that starts the stand-in for a Wine program takes the driver's
# architecture from the shared environment, not a choice of its own.
while IFS= read -r f; do
  grep -q 'wine-env\|wine_environment' "$f" || fail "$f starts the stand-in without scripts/wine-env"
  ! grep -q -- '--arch' "$f" || fail "$f chooses the driver's architecture itself"
done < <(grep -rl 'standin-env' "$root/tests" "$root/scripts" --include='*.sh' --include='*.py' --include='run' \
         | grep -v 'tests/database/standin_test.py\|check-wine-wiring.sh')

for f in "$dll" "$exe"; do
  "$objdump" -f "$f" | grep -q 'file format pei-i386' || fail "$f is not i386: $("$objdump" -f "$f" | sed -n 's/.*file format //p')"
done

[ $failed = 0 ] && echo "ok: 32-bit Wine, its FreeTDS driver ($driver), the engine's stand-in and the exe are all i386"
exit $failed
