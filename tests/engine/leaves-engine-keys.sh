#!/bin/bash
# The engine's Windows tests on a machine that has an engine: its registry
# entries, given here in the test prefix, are the same after the tests as
# before.   leaves-engine-keys.sh ENGINE-PLATFORM-TESTS WORKDIR
set -uo pipefail
. "$(dirname "$0")/../../scripts/wine-env"
tests="$1"; work="$2"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
keys=('HKLM\SOFTWARE\Microsoft\MSSQLServer\MSSQLServer' 'HKLM\SYSTEM\CurrentControlSet\Services\MSSQLSERVER'
      'HKLM\SOFTWARE\Microsoft\Microsoft SQL Server\80\Tools\ClientSetup')
for k in "${keys[@]}"; do
  if "$LMR_WINE" reg query "$k" $LMR_REG_VIEW32 >/dev/null 2>&1; then echo "FAIL: $k exists in the prefix already"; exit 1; fi
done
cleanup() { for k in "${keys[@]}"; do "$LMR_WINE" reg delete "$k" /f $LMR_REG_VIEW32 >/dev/null 2>&1; done; }
trap cleanup EXIT
cat > engine.reg <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MSSQLServer\MSSQLServer]
"LoginMode"=dword:00000002
"DefaultCollationName"="Latin1_General_CI_AS"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\MSSQLSERVER]
"Start"=dword:00000003

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Microsoft SQL Server\80\Tools\ClientSetup]
"SQLPath"="C:\\Program Files\\Microsoft SQL Server\\80\\Tools"
REG
# Where an engine registers for the 32-bit exe: the registry's 32-bit view.
"$LMR_WINE" reg import engine.reg $LMR_REG_VIEW32 >/dev/null 2>&1 || { echo "FAIL: registry import"; exit 1; }
snapshot() { for k in "${keys[@]}"; do "$LMR_WINE" reg query "$k" $LMR_REG_VIEW32 2>&1 | tr -d '\r'; done; }
snapshot > before.txt
grep -q 'LoginMode.*0x2' before.txt || { echo "FAIL: the engine's entries were not written: $(cat before.txt)"; exit 1; }
(cd "$(dirname "$tests")" && "$LMR_WINE" "$tests") > tests.out 2>&1; rc=$?
snapshot > after.txt
failed=0
[ "$rc" = 0 ] || { echo "FAIL: the engine's Windows tests failed beside a real engine:"; tail -30 tests.out; failed=1; }
diff before.txt after.txt > changes.txt || { echo "FAIL: the tests changed the engine's entries:"; cat changes.txt; failed=1; }
[ $failed = 0 ] && echo "ok: the engine's entries are untouched by its tests"
exit $failed
