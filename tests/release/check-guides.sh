#!/bin/bash
# The support guides say what the code does: the port finding is read by a
# listener within the probe's own bound, the administrator finding as
# membership, the findings' thresholds are those their area's rules name
# (src/findings/rules_<area>.cpp), and both list the deliberate behaviours.
#   check-guides.sh SOURCE-ROOT
set -uo pipefail
root="$1"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ms=$(sed -n 's/.*kPortProbeBoundMs = \([0-9]*\);.*/\1/p' "$root/src/common/bounds.h")
[ -n "$ms" ] || fail "no port probe bound in src/common/bounds.h"
bound="$((ms / 1000)) "
threshold() {  # NAME AREA: its number in src/findings/rules_AREA.cpp
  local n
  n=$(sed -n "s/.*constexpr .* $1 = \([0-9]*\);.*/\1/p" "$root/src/findings/rules_$2.cpp")
  [ -n "$n" ] || fail "no $1 in src/findings/rules_$2.cpp"
  echo "${n:-0}"
}
size() {  # MIB GIB-WORD MIB-WORD: whole gibibytes in the first word, else mebibytes
  if [ $(($1 % 1024)) = 0 ]; then echo "$(($1 / 1024)) $2"; else echo "$1 $3"; fi
}
driveError=$(threshold kDriveFreeErrorMiB system)
driveWarning=$(threshold kDriveFreeWarningMiB system)
drivePercent=$(threshold kDriveFreeWarningPercent system)
contentWarning=$(threshold kContentDriveFreeWarningMiB install)
shown=$(threshold kMissingObjectsShown database)
sp3=$(threshold kSql2000Sp3Build health)
sp4=$(threshold kSql2000Sp4Build health)
msde=$(threshold kDesktopEngineLimitMiB health)
express=$(threshold kExpress2005LimitMiB health)
expressR2=$(threshold kExpress2008R2LimitMiB health)
sizeError=$(threshold kSizeErrorPercent health)
sizeWarning=$(threshold kSizeWarningPercent health)
fullDays=$(threshold kFullBackupErrorDays health)
backupDays=$(threshold kBackupWarningDays health)
logDays=$(threshold kLogBackupWarningDays health)
check() {  # GUIDE: the section header, then texts it must hold, "!" before texts it must not
  local guide="$root/docs/$1"; shift
  local text
  text=$(tr '\n' ' ' < "$guide" | tr -s ' ')
  for want in "$@"; do
    if [ "${want:0:1}" = "!" ]; then
      case "$text" in *"${want:1}"*) fail "$guide still says: ${want:1}" ;; esac
    else
      case "$text" in *"$want"*) ;; *) fail "$guide does not say: $want" ;; esac
    fi
  done
}
check support-guide.en.txt "Deliberate behaviours ---" "127.0.0.1 at that port within ${bound}s" \
  "not a member of the Administrators group" "membership, not elevation" \
  "Ports by listener" "Memory over 4 GiB" "Element names made valid" "Control characters replaced" \
  "keeps the service's port through a proxy" "Chunk extensions" "Bounded waits" "port probe ${bound}s" \
  "!could be started" "!ran without administrator rights" \
  "Finding ids and verdicts ---" "error below $(size "$driveError" GiB MiB) free" \
  "warning below $(size "$driveWarning" GiB MiB) free or below ${drivePercent} % of the drive free" \
  "warning when its drive has below $(size "$contentWarning" GiB MiB) free" "first ${shown} names" \
  "below SP4 (build ${sp4})" "below SP3a (build ${sp3}) it is named as exposed to the Slammer worm" \
  "Desktop Engine (MSDE) $(size "$msde" GiB MiB), Express 2005 and 2008 $(size "$express" GiB MiB), Express 2008 R2 and later $(size "$expressR2" GiB MiB)" \
  "error at ${sizeError} % of it or more, warning at ${sizeWarning} % or more" \
  "no full backup, or none in ${fullDays} days; warning when none in ${backupDays} days" \
  "has not been backed up in ${logDays} days"
check support-guide.ru.txt "Намеренное поведение ---" "За ${bound}с никто не принял подключение" \
  "не входит в группу «Администраторы»" "членство, а не повышенные права" \
  "Порты по слушателю" "Память больше 4 ГиБ" "Имена элементов исправляются" "Управляющие символы заменяются" \
  "Запрос через прокси сохраняет порт сервиса" "Расширения блоков" "Ограниченные ожидания" \
  "проверка порта ${bound}с" "!удалось начать" "!запущен без прав администратора" \
  "Коды проверок и вердикты ---" "ошибка, если свободно меньше $(size "$driveError" ГиБ МиБ)" \
  "предупреждение, если свободно меньше $(size "$driveWarning" ГиБ МиБ) или меньше ${drivePercent} % диска" \
  "предупреждение, если на её диске свободно меньше $(size "$contentWarning" ГиБ МиБ)" "первые ${shown} имён" \
  "ниже SP4 (сборка ${sp4})" "ниже SP3a (сборка ${sp3}) он назван уязвимым для червя Slammer" \
  "Desktop Engine (MSDE) $(size "$msde" ГиБ МиБ), Express 2005 и 2008 $(size "$express" ГиБ МиБ), Express 2008 R2 и новее $(size "$expressR2" ГиБ МиБ)" \
  "ошибка при ${sizeError} % предела и больше, предупреждение при ${sizeWarning} % и больше" \
  "ошибка, если полной копии нет или её не было ${fullDays} дней; предупреждение, если не было ${backupDays} дней" \
  "его копии не было ${logDays} дней"
[ $failed = 0 ] && echo "ok: the guides agree with the code"
exit $failed
