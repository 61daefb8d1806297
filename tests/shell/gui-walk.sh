#!/bin/bash
# Walks the wizard through its five pages from outside, by window messages
# only (tools/gui_driver), keeps a screenshot of each page and checks the
# finished report.   gui-walk.sh EXE DRIVER WORKDIR [SKIN-DLL]
# The exe (and the skin beside it) and the server folder typed on page 3 lie
# in a folder named in letters windows-1251 lacks; the report is written in
# the working folder.
set -uo pipefail
. "$(dirname "$0")/../../scripts/wine-env"
exe="$1"; driver="$2"; work="$3"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$work"; mkdir -p "$work"; cd "$work"
program="Schüler Қазақ"
mkdir -p "$program/Server"
cp "$exe" "$program/"
cp "$driver" .
if [ -n "${4:-}" ]; then cp "$4" "$program/"; face=skinned; else face=plain; fi
: > "$program/Server/Отчёт.txt"
: > "$program/Server/Ödev.txt"
server="Z:${PWD//\//\\}\\$program\\Server"
. "$here/gui-lib.sh"

"$LMR_WINE" "$program/$(basename "$exe")" & pid=$!

drive page1-system <<'CMD'
wait-window
text 100 LMRTSWizard
text 110 Информация о системе.
count 201 5
line 201 0 OS Version: 
line 201 4 HardDrives: 
enabled 201 0
text 202 Начать
text 403 
text 406 
enabled 410 0
CMD
# The button's face near its left edge: the system draws it grey, the skin's
# picture is tinted.
drive page1-face <<CMD
wait-window
rect 202
CMD
read -r _ left top _ bottom < <(grep '^rect ' page1-face.out | tr -d '\r')
pixel=$(convert page1-face.png -format "%[fx:int(255*p{$((left + 4)),$(((top + bottom) / 2))}.r)] %[fx:int(255*p{$((left + 4)),$(((top + bottom) / 2))}.g)] %[fx:int(255*p{$((left + 4)),$(((top + bottom) / 2))}.b)]" info:)
read -r red green blue <<< "$pixel"
[ -n "$blue" ] || fail "button face not read from the screenshot"
if [ "$red" = "$green" ] && [ "$green" = "$blue" ]; then got=plain; else got=skinned; fi
[ "$got" = "$face" ] || fail "button face is $got ($pixel), expected $face"

# The report exists from start-up with its header.
head -c 45 LMRTSWizard.xml | grep -q '^<?xml version="1.0" encoding="windows-1251"?>$' || fail "report header"

drive page2-engine <<'CMD'
wait-window
click 202
line 201 0 OS Version: Complete
line 201 4 HardDrives: Complete
visible 201 0
visible 301 1
text 111 Информация о конфигурации MSDE.
count 301 5
line 301 0 Install: 
enabled 301 1
CMD

drive page3-install <<'CMD'
wait-window
click 302
line 301 0 Install: Complite
line 301 4 Default Collation Name: Complite
visible 403 1
text 112 Получение настроек "Люмаро"
text 401 Укажите путь к "Люмаро"
# Disabled before the guard, still disabled after it.
enabled 410 0
# The folders are looked at off the window's thread, and the button changes
# when the answer for the texts the edits hold comes back.
settext 403 C:\windows
wait-enabled 410 1
settext 403 
wait-enabled 410 0
# Until the answer for the texts the edits hold the button keeps its state:
# going from enabled to disabled shows the missing folder counted as missing.
settext 403 C:\windows
wait-enabled 410 1
settext 406 C:\no such folder
settext 403 
wait-enabled 410 0
settext 406 C:\windows
wait-enabled 410 1
visible 409 0
click 408
visible 409 1
click 408
visible 409 0
click 408
visible 409 1
# The folder dialog, its libraries loaded on this first call, shows owned
# by the wizard; cancelled, it changes nothing.
click-async 404
wait-dialog *
dlg-click 2
wait-dialog-gone
text 403 
text 406 C:\windows
CMD
drive page3-server-folder <<CMD
wait-window
settext 403 $server
wait-enabled 410 1
CMD

drive page4-database <<'CMD'
wait-window
click 410
visible 501 1
text 113 Database информация "Люмаро"
count 501 5
line 501 4 Check SP & FN: 
# The gauge belongs to the installation page only, ticked or not.
visible 409 0
CMD

drive page5-network <<'CMD'
wait-window
click 502
# The engine does not run: the database stage ends before its first mark.
line 501 0 Connecting To MasterDB: 
line 501 1 Check Exist Lumaro DataBases: 
visible 601 1
count 601 3
visible 603 0
visible 604 0
visible 605 0
enabled 602 1
CMD

drive page5-finished <<'CMD'
wait-window
click 602
line 601 2 Lumaro Network Options: Complete
visible 409 0
enabled 602 0
visible 603 1
enabled 603 1
text 603 Закрыть
visible 605 1
enabled 605 1
text 605 Открыть сводку
CMD

# The summary line says what the findings written beside the report count.
counts=$(python3 - <<'PY'
import json
c = json.load(open("LMRTSWizard.findings.json", encoding="utf-8"))["counts"]
line = "Ошибок: %d, предупреждений: %d" % (c["error"], c["warning"])
print(line + (", не проверено: %d" % c["not_checked"] if c["not_checked"] else ""))
PY
) || fail "findings file after the network stage"
drive page5-summary <<CMD
wait-window
visible 604 1
text 604 $counts
CMD

cat > close.cmd <<'CMD'
wait-window
click 603
wait-gone
CMD
"$LMR_WINE" "$(basename "$driver")" close.cmd || fail "closing"
wait "$pid" 2>/dev/null

# No engine in the test prefix: the engine section says so.
engine=$'<MSDEOptions><Install>No</Install>\r\n<AutoStart>No</AutoStart>\r\n<State>Error</State>\r\n<LoginMode>Error</LoginMode>\r\n<DefCollationName>Error</DefCollationName>\r\n</MSDEOptions>'
# The database section holds its one element, then ends.
grep -qxF $'</Client></LumaroOptions><DataBaseOptions><SQLServer_Status>Not Installing or Not Ready</SQLServer_Status>\r' LMRTSWizard.xml &&
  grep -q '^</DataBaseOptions><NetWork>' LMRTSWizard.xml || fail "database section after LumaroOptions"
grep -qF "</DataBaseOptions><NetWork><Ports>" LMRTSWizard.xml || fail "network section after the database section"
tail_expected="</NetAdapters></NetWork></LMRTSWizard.xml>"
[ "$(tail -c ${#tail_expected} LMRTSWizard.xml)" = "$tail_expected" ] || fail "report end: $(tail -c 200 LMRTSWizard.xml)"
grep -qF "$engine<LumaroOptions>" LMRTSWizard.xml || fail "engine section"
# The client folder C:\windows: its files listed.
grep -q '<ClientFiles>' LMRTSWizard.xml || fail "no client files listed"
grep -q 'notepad.exe' LMRTSWizard.xml || fail "notepad.exe not among the client files"
# The server folder outside windows-1251 is found, without configuration; its
# names enter the report in windows-1251, a letter it lacks as '?'.
grep -q 'Server path not found' LMRTSWizard.xml && fail "server folder outside windows-1251 not found"
grep -qF "$(printf '<ServerFiles><File0>' | iconv -f utf-8 -t cp1251)" LMRTSWizard.xml || fail "no server files listed"
grep -qF "$(printf 'Отчёт.txt Version: FV not stored.' | iconv -f utf-8 -t cp1251)" LMRTSWizard.xml ||
  fail "Отчёт.txt not among the server files"
grep -qF '?dev.txt Version: FV not stored.' LMRTSWizard.xml || fail "Ödev.txt not among the server files as ?dev.txt"
grep -q '<SystemInfo><Time>' LMRTSWizard.xml || fail "no SystemInfo section"
xmllint --noout LMRTSWizard.xml || fail "report is not well-formed"
"$here/check-systeminfo.py" LMRTSWizard.xml "$WINEPREFIX" || fail "SystemInfo disagrees with the host"
"$LMR_WINESERVER" -k 2>/dev/null
[ $failed = 0 ] && echo "ok: five pages walked, report complete; screenshots in $work"
exit $failed
