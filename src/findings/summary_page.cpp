/*
 * Builds the summary page as a single HTML string from a RunSummary, with its style sheet inline.
 * SummaryPage joins the sections in a fixed order: Header (machine table, banner, counts strip),
 * HealthFigures, Findings and Changes, then a footer. Run text reaches the page through Html,
 * while fixed literals go in as written. kLooks sets both the order of verdict groups and each
 * verdict's symbol, words and CSS class, and LookOf is how the sections reach it. Ok and Info
 * findings become compact table rows; the other verdicts become full cards.
 */
#include "findings/summary_page.h"

#include <algorithm>
#include <vector>

#include "findings/utf8_text.h"

namespace lmr {
namespace {

// How each verdict looks: a symbol and a word as well as a colour, so that
// a black-and-white print still tells them apart (the borders differ too).
struct VerdictLook {
  Verdict verdict;
  // Doubles as the value of each card's and row's data-verdict attribute.
  const char* css;  // the verdict's name, the class "v-<name>"
  const char* symbol;
  const char* ru;
  const char* en;
  // Plural headings, used in the counts strip and in the group headings of Findings.
  const char* groupRu;
  const char* groupEn;
};

// In the page's order: what needs action first.
const VerdictLook kLooks[] = {
    {Verdict::Error, "error", "×", "Ошибка", "Error", "Ошибки", "Errors"},
    {Verdict::Warning, "warning", "!", "Предупреждение", "Warning", "Предупреждения", "Warnings"},
    {Verdict::NotChecked, "not_checked", "?", "Не проверено", "Not checked", "Не проверено", "Not checked"},
    {Verdict::Info, "info", "i", "Сведения", "Info", "Сведения", "Information"},
    {Verdict::Ok, "ok", "√", "В порядке", "OK", "В порядке", "OK"},
};

// Linear search of kLooks; a verdict missing from the table gets the entry at index 2, the "not
// checked" look.
const VerdictLook& LookOf(Verdict v) {
  for (const VerdictLook& look : kLooks) {
    if (look.verdict == v) return look;
  }
  return kLooks[2];
}

// Bilingual display names for the stage keys that StageSummary carries; StageNameOf matches them
// by string content.
struct StageName {
  const char* key;
  const char* ru;
  const char* en;
};

const StageName kStageNames[] = {
    {"system", "Система", "System"},
    {"engine", "SQL Server", "SQL Server engine"},
    {"installation", "Установка «Люмаро»", "Lumaro installation"},
    {"database", "Базы данных", "Databases"},
    {"network", "Сеть", "Network"},
};

// The whole style sheet, placed inside a style element so the page needs no other file. The print
// block shrinks fonts and column widths for paper and asks for background colours to be printed,
// so the verdict tints of cards, the banner and the counts survive.
const char kStyle[] = R"(
@page { size: A4; margin: 14mm 12mm 16mm 12mm; }
html { background: #eef0f3; }
body { margin: 0; color: #1c2329; font: 14px/1.45 "Segoe UI", Arial, sans-serif; }
.sheet { max-width: 940px; margin: 24px auto; padding: 28px 34px 20px; background: #fff; border: 1px solid #d8dce1; }
h1 { margin: 0; font-size: 22px; font-weight: 600; }
h2 { margin: 26px 0 10px; padding-bottom: 4px; font-size: 17px; font-weight: 600; border-bottom: 1px solid #c9ced4; }
h3 { margin: 18px 0 8px; font-size: 14px; font-weight: 600; text-transform: uppercase; letter-spacing: .04em; color: #47515b; }
.en { color: #5d6873; font-weight: normal; }
.sep { color: #9aa3ab; }
.product { font-size: 12px; letter-spacing: .08em; text-transform: uppercase; color: #5d6873; }
table { border-collapse: collapse; }
.machine { width: 100%; margin-top: 14px; font-size: 13px; }
.machine th { width: 1%; padding: 3px 14px 3px 0; text-align: left; font-weight: normal; color: #5d6873; white-space: nowrap; vertical-align: top; }
.machine th span { display: block; font-size: 11px; }
.machine td { padding: 3px 18px 3px 0; vertical-align: top; }
.banner { margin: 18px 0 0; padding: 10px 14px; border: 2px solid #1c2329; page-break-inside: avoid; break-inside: avoid; }
.banner.complete { border: 1px solid #2e7d32; background: #f1f8f1; }
.banner.incomplete { border: 3px double #9a3412; background: #fff4ec; }
.banner strong { font-size: 15px; }
.banner ul { margin: 2px 0 4px; padding-left: 20px; }
.banner div { margin-top: 6px; }
.counts { width: 100%; margin-top: 14px; table-layout: fixed; border-collapse: separate; border-spacing: 6px 0; }
.counts td { padding: 6px 10px; border-top: 1px solid #d3d8dd; border-right: 1px solid #d3d8dd; border-bottom: 1px solid #d3d8dd; font-size: 12px; line-height: 1.3; vertical-align: top; }
.counts b { display: block; font-size: 22px; line-height: 1.2; }
.counts .en { display: block; }
.finding { margin: 0 0 8px; border: 1px solid #d3d8dd; page-break-inside: avoid; break-inside: avoid; }
.finding > table { width: 100%; table-layout: fixed; }
.mark { width: 112px; padding: 10px 6px; text-align: center; vertical-align: top; border-right: 1px solid #e2e5e9; }
.sym { display: inline-block; width: 26px; height: 26px; line-height: 24px; border: 2px solid; border-radius: 50%; font-weight: 700; font-size: 16px; }
.word { display: block; margin-top: 4px; font-size: 10px; line-height: 1.25; text-transform: uppercase; letter-spacing: .03em; font-weight: 600; }
.word span { display: block; font-weight: normal; }
.body { padding: 9px 12px 9px 14px; vertical-align: top; }
.title { font-weight: 600; font-size: 14.5px; }
.id { float: right; margin-left: 12px; font: 11px Consolas, "Courier New", monospace; color: #7a848e; }
.facts { margin-top: 6px; width: 100%; font-size: 13px; }
.facts th { width: 118px; padding: 3px 10px 3px 0; text-align: left; vertical-align: top; font-weight: normal; font-size: 11.5px; color: #5d6873; }
.facts th span { display: block; }
.facts td { padding: 3px 0; vertical-align: top; word-wrap: break-word; }
.value { font-family: Consolas, "Courier New", monospace; font-size: 12.5px; }
.route { display: inline-block; padding: 1px 6px; border: 1px solid #c9ced4; background: #fff; }
.remedy p { margin: 0 0 4px; }
.remedy p.en { color: #47515b; }
.v-error { border-left: 6px solid #b3261e; background: #fdf2f1; }
.v-error .sym, .v-error .word { color: #b3261e; }
.v-warning { border-left: 6px double #8a5a00; background: #fff8e5; }
.v-warning .sym, .v-warning .word { color: #8a5a00; }
.v-not_checked { border-left: 6px dashed #55606b; background: #f5f6f8; }
.v-not_checked .sym, .v-not_checked .word { color: #55606b; }
.v-info { border-left: 6px dotted #1f5fa8; }
.v-info .sym, .v-info .word { color: #1f5fa8; }
.v-ok { border-left: 3px solid #2e7d32; }
.v-ok .sym, .v-ok .word { color: #2e7d32; }
.brief { width: 100%; table-layout: fixed; font-size: 13px; }
.brief tr { page-break-inside: avoid; break-inside: avoid; border-bottom: 1px solid #e5e8eb; }
.brief td { padding: 5px 10px 5px 0; vertical-align: top; }
.brief .mark { width: 104px; padding: 6px 6px 5px; border-right: 0; }
.brief .sym { width: 18px; height: 18px; line-height: 16px; font-size: 12px; }
.brief .word { display: inline-block; margin: 0 0 0 6px; text-align: left; vertical-align: middle; font-size: 9px; }
.brief .title { font-weight: 600; }
.brief .value { width: 30%; word-wrap: break-word; }
.brief .code { width: 140px; font: 11px Consolas, "Courier New", monospace; color: #7a848e; text-align: right; word-wrap: break-word; padding-right: 8px; }
.brief .v-info .mark { border-left: 6px dotted #1f5fa8; }
.brief .v-ok .mark { border-left: 3px solid #2e7d32; }
.brief tr.v-info, .brief tr.v-ok { border-left: 0; }
.change { font-size: 12.5px; }
.changes { width: 100%; font-size: 13px; }
.changes th { padding: 5px 10px 5px 0; text-align: left; font-weight: 600; font-size: 12px; border-bottom: 1px solid #c9ced4; vertical-align: bottom; }
.changes th span { display: block; font-weight: normal; color: #5d6873; }
.changes td { padding: 5px 10px 5px 0; border-bottom: 1px solid #e5e8eb; vertical-align: top; }
.changes tr { page-break-inside: avoid; break-inside: avoid; }
.changes tr.same td { color: #6b7580; }
.changes .id { float: none; margin: 0; }
.tag { white-space: nowrap; font-size: 12px; }
.tag .symbol { font-weight: 700; }
.figures { width: 100%; table-layout: fixed; font-size: 13px; }
.figures th { padding: 5px 10px 5px 6px; text-align: left; font-weight: 600; font-size: 12px; border-bottom: 1px solid #c9ced4; vertical-align: bottom; }
.figures th span { display: block; font-weight: normal; color: #5d6873; }
.figures td { padding: 5px 10px 5px 6px; border-bottom: 1px solid #e5e8eb; vertical-align: top; word-wrap: break-word; }
.figures .symbol { font-weight: 700; }
.engine-line { margin: 0 0 8px; font-size: 13px; }
.foot { margin-top: 26px; padding-top: 8px; border-top: 1px solid #d8dce1; font-size: 11.5px; color: #6b7580; }
@media print {
  html { background: #fff; }
  body { font-size: 11px; }
  .sheet { max-width: none; margin: 0; padding: 0; border: 0; }
  h2, h3 { page-break-after: avoid; break-after: avoid; }
  .title { font-size: 12.5px; }
  .facts, .brief, .changes { font-size: 11.5px; }
  .facts th { width: 96px; }
  .mark, .brief .mark { width: 90px; }
  .value { font-size: 11px; }
  .brief .code { width: 112px; }
  .finding, .banner, .counts td { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// Text as HTML: the five special characters as entities, invalid UTF-8 and
// control characters as U+FFFD, line ends as <br>.
std::string Html(const std::string& text) {
  // Escaping runs over the ValidUtf8 result; bytes of multi-byte characters are all 0x80 or above,
  // so they pass through unchanged in the default case.
  std::string out;
  const std::string valid = ValidUtf8(text);
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r':
        // A CR LF pair gives a single br because the LF is skipped; a lone CR also gives one.
        if (i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
        out += "<br>";
        break;
      case '\n': out += "<br>"; break;
      // A tab becomes one space, not the replacement character.
      case '\t': out += ' '; break;
      default:
        // Other C0 control bytes and DEL become U+FFFD, written as its three UTF-8 bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// A finding's id, free to wrap after each dot.
std::string IdHtml(const std::string& id) {
  std::string out;
  // Escapes first and scans the escaped text; entities contain no dot, so wbr lands only after the
  // id's own dots: "db.size.X" gives "db.<wbr>size.<wbr>X".
  for (char c : Html(id)) {
    out += c;
    if (c == '.') out += "<wbr>";
  }
  return out;
}

// "Русский / English" as two spans.
std::string Both(const std::string& ru, const std::string& en) {
  return "<span lang=\"ru\">" + Html(ru) + "</span><span class=\"sep\"> / </span><span lang=\"en\" class=\"en\">" +
         Html(en) + "</span>";
}

// A label in a header cell: Russian above, English below.
std::string Label(const char* ru, const char* en) {
  // Neither string is escaped, so only markup-free text belongs here; each caller in this file
  // passes fixed literals.
  return std::string(ru) + "<span class=\"en\" lang=\"en\">" + en + "</span>";
}

// "2026-12-12T23:40:05+03:00" → "2026-12-12 23:40:05 (UTC+03:00)".
std::string ReadableTime(const std::string& iso) {
  // Only the exact 25-character shape with T at index 10 is rewritten: characters 0 to 9 are the
  // date, 11 to 18 the time and 19 onward the offset. Any other text, an empty string or a time
  // without an offset included, is shown escaped as it stands.
  if (iso.size() != 25 || iso[10] != 'T') return Html(iso);
  return Html(iso.substr(0, 10) + " " + iso.substr(11, 8) + " (UTC" + iso.substr(19) + ")");
}

// Symbol, Russian word and English word of a verdict, used in change texts and the changes table.
std::string VerdictTag(Verdict v) {
  const VerdictLook& look = LookOf(v);
  return std::string("<span class=\"tag\"><span class=\"symbol\">") + look.symbol + "</span> " + look.ru +
         " <span class=\"en\">/ " + look.en + "</span></span>";
}

const StageName* StageNameOf(const char* key) {
  for (const StageName& s : kStageNames) {
    // std::string comparison compares content; comparing the two C strings directly would compare
    // pointers.
    if (std::string(s.key) == key) return &s;
  }
  // An unknown key gets nullptr, and StageList then shows the escaped key instead of a name.
  return nullptr;
}

// One list item per stage in the given state, in the order of run.stages; an empty string when
// none match, which Banner uses to decide what to show.
std::string StageList(const RunSummary& run, StageState state) {
  std::string out;
  for (const StageSummary& s : run.stages) {
    if (s.state != state) continue;
    const StageName* name = StageNameOf(s.key);
    out += "<li>" + (name ? Both(name->ru, name->en) : Html(s.key));
    // Only stages stopped by an error carry their message, and only when it is non-empty.
    if (state == StageState::Error && !s.error.empty()) out += ": <span class=\"value\">" + Html(s.error) + "</span>";
    out += "</li>";
  }
  return out;
}

std::string Banner(const RunSummary& run) {
  const std::string notRun = StageList(run, StageState::NotRun);
  const std::string stopped = StageList(run, StageState::Error);
  std::string out;
  // The green banner needs both: complete only says the network stage has run, while an earlier
  // stage may have ended in Error.
  if (run.complete && stopped.empty()) {
    return "<div class=\"banner complete\"><strong>Проверка завершена</strong> <span class=\"en\">/ The run is "
           "complete</span>: все этапы выполнены <span class=\"en\">/ every stage ran</span>.</div>\n";
  }
  // Complete but with a stopped stage; the lists of stages below are added the same way for both
  // incomplete headings.
  if (run.complete) {
    out =
        "<div class=\"banner incomplete\"><strong>Проверка завершена, но не все этапы прошли до конца</strong> "
        "<span class=\"en\">/ The run is complete, but not every stage ran to its end</span>";
  } else {
    out =
        "<div class=\"banner incomplete\"><strong>Проверка не завершена</strong> <span class=\"en\">/ The run "
        "is incomplete</span>: выполнены не все этапы — мастер ещё работает, закрыт или остановлен "
        "<span class=\"en\">/ not every stage has run: the wizard is still at work, or was closed or "
        "stopped</span>";
  }
  // Lists the stages still NotRun; each list is added only when it has items.
  if (!notRun.empty()) out += "<div>Не выполнены <span class=\"en\">/ Not run</span>:<ul>" + notRun + "</ul></div>";
  if (!stopped.empty()) {
    out += "<div>Остановлены ошибкой <span class=\"en\">/ Stopped by an error</span>:<ul>" + stopped + "</ul></div>";
  }
  return out + "</div>\n";
}

std::string Header(const RunSummary& run) {
  const MachineSummary& m = run.machine;
  // A memory of 0, including under 1 MiB of reported memory, leaves the cell empty instead of
  // showing "0 MiB".
  const std::string memory = m.memoryMiB ? std::to_string(m.memoryMiB) + " МиБ / MiB" : "";
  std::string out = "<div class=\"product\">LMRTSWizard " + Html(run.version) + "</div>\n<h1>" +
                    Both("Результаты проверки рабочего места «Люмаро»", "Lumaro workstation check") + "</h1>\n";
  out += "<table class=\"machine\">\n";
  out += "<tr><th>" + Label("Компьютер", "Computer") + "</th><td>" + Html(m.computer) + "</td><th>" +
         Label("Записано", "Written") + "</th><td>" + ReadableTime(run.written) + "</td></tr>\n";
  out += "<tr><th>" + Label("Пользователь", "User") + "</th><td>" + Html(m.user) + "</td><th>" +
         Label("Процессор", "CPU") + "</th><td>" + Html(m.cpu) + "</td></tr>\n";
  out += "<tr><th>Windows</th><td>" + Html(m.windows) + "</td><th>" + Label("Память", "Memory") + "</th><td>" + memory +
         "</td></tr>\n";
  out += "</table>\n";
  out += Banner(run);
  out += "<table class=\"counts\"><tr>";
  // One cell per verdict in kLooks order, verdicts with zero findings included, each tinted by its
  // v- class.
  for (const VerdictLook& look : kLooks) {
    out += std::string("<td class=\"v-") + look.css + "\"><b>" + look.symbol + " " +
           std::to_string(run.counts.Of(look.verdict)) + "</b>" + look.groupRu + "<span class=\"en\">" + look.groupEn +
           "</span></td>";
  }
  return out + "</tr></table>\n";
}

// Needs c.change set, and for Changed also previousVerdict; SummarizeRun sets both for a finding
// found in the previous run, and each caller checks change first.
std::string ChangeText(const ComparedFinding& c) {
  switch (*c.change) {
    case Change::New: return "новая проверка <span class=\"en\">/ new</span>";
    case Change::Changed:
      return "изменилось <span class=\"en\">/ changed</span>: " + VerdictTag(*c.previousVerdict) + " → " +
             VerdictTag(c.finding.verdict);
    case Change::Same: break;
  }
  return "как прежде <span class=\"en\">/ as before</span>";
}

// value goes in as given: callers escape it themselves and may pass markup.
std::string FactRow(const char* ru, const char* en, const std::string& value) {
  return std::string("<tr><th>") + ru + "<span class=\"en\" lang=\"en\">" + en + "</span></th><td>" + value +
         "</td></tr>";
}

// Full card for an Error, Warning or NotChecked finding; each fact row appears only when its field
// is non-empty.
std::string FindingCard(const ComparedFinding& c) {
  const Finding& f = c.finding;
  const VerdictLook& look = LookOf(f.verdict);
  std::string out = "<div class=\"finding v-" + std::string(look.css) + "\" data-id=\"" + Html(f.id) +
                    "\" data-verdict=\"" + look.css + "\"><table><tr>";
  out += std::string("<td class=\"mark\"><span class=\"sym\">") + look.symbol + "</span><span class=\"word\">" +
         look.ru + "<span lang=\"en\">" + look.en + "</span></span></td>";
  out += "<td class=\"body\"><span class=\"id\">" + IdHtml(f.id) + "</span><div class=\"title\">" +
         Both(f.title.ru, f.title.en) + "</div><table class=\"facts\">";
  if (!f.observed.empty()) {
    out += FactRow("Найдено", "Observed", "<span class=\"value\">" + Html(f.observed) + "</span>");
  }
  if (!f.reason.empty()) out += FactRow("Причина", "Reason", Html(f.reason));
  if (!f.route.empty()) {
    out += FactRow("Путь к серверу", "Way to the server", "<span class=\"value route\">" + Html(f.route) + "</span>");
  }
  // The remedy row appears if either language has text; the other paragraph may then be empty.
  if (!f.remedy.ru.empty() || !f.remedy.en.empty()) {
    out += FactRow("Что сделать", "Remedy",
                   "<div class=\"remedy\"><p lang=\"ru\">" + Html(f.remedy.ru) + "</p><p lang=\"en\" class=\"en\">" +
                       Html(f.remedy.en) + "</p></div>");
  }
  // Same is left out of the card; the Changes section still lists it.
  if (c.change && *c.change != Change::Same) {
    out += FactRow("С прошлого запуска", "Since the last run", "<span class=\"change\">" + ChangeText(c) + "</span>");
  }
  return out + "</table></td></tr></table></div>\n";
}

// A passed check needs no remedy: one compact row of a list.
std::string FindingRow(const ComparedFinding& c) {
  const Finding& f = c.finding;
  const VerdictLook& look = LookOf(f.verdict);
  std::string out =
      "<tr class=\"v-" + std::string(look.css) + "\" data-id=\"" + Html(f.id) + "\" data-verdict=\"" + look.css + "\">";
  out += std::string("<td class=\"mark\"><span class=\"sym\">") + look.symbol + "</span><span class=\"word\">" +
         look.ru + "<span lang=\"en\">" + look.en + "</span></span></td>";
  out += "<td class=\"what\"><span class=\"title\">" + Both(f.title.ru, f.title.en) + "</span>";
  if (c.change && *c.change != Change::Same) out += "<br><span class=\"change\">" + ChangeText(c) + "</span>";
  // observed goes in even when empty, so every row keeps its four cells.
  out += "</td><td class=\"value\">" + Html(f.observed) + "</td><td class=\"code\">" + IdHtml(f.id) + "</td></tr>\n";
  return out;
}

// Linear search by id, returning the first match, or nullptr when no finding has that id.
const Finding* FindingOf(const RunSummary& run, const std::string& id) {
  for (const ComparedFinding& c : run.findings) {
    if (c.finding.id == id) return &c.finding;
  }
  return nullptr;
}

// A figure with its verdict's symbol, so a print in black and white still tells them apart.
std::string FigureCell(const Finding* f) {
  // A database lacking a finding for this column shows a dash.
  if (!f) return "<td>—</td>";
  const VerdictLook& look = LookOf(f->verdict);
  // Falls back to the reason when the finding gives no observed value.
  const std::string text = f->observed.empty() ? f->reason : f->observed;
  return std::string("<td class=\"v-") + look.css + "\"><span class=\"symbol\">" + look.symbol + "</span> " +
         Html(text) + "</td>";
}

struct FigureColumn {
  const char* prefix;
  const char* ru;
  const char* en;
};
// Each column takes the findings whose id starts with its prefix; the rest of the id is the
// database name.
const FigureColumn kFigureColumns[] = {{"db.state.", "Состояние", "State"},
                                       {"db.size.", "Данные из предела редакции", "Data of the edition's limit"},
                                       {"db.backup.", "Резервные копии", "Backups"},
                                       {"db.log.", "Журнал", "Log"}};

// The engine's and the product databases' figures at a glance, as their
// health findings give them: one row per database.
std::string HealthFigures(const RunSummary& run) {
  std::vector<std::string> names;
  for (const ComparedFinding& c : run.findings) {
    const std::string& id = c.finding.id;
    for (const FigureColumn& col : kFigureColumns) {
      const std::string prefix = col.prefix;
      // The id must be strictly longer than the prefix, so an id equal to "db.state." yields no
      // empty name.
      if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string name = id.substr(prefix.size());
      // Keeps first-seen order and drops repeats, so a database with findings in several columns
      // gets one row: ids "db.size.A", "db.state.A" and "db.log.B" give rows A then B.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  const Finding* version = FindingOf(run, "engine.version");
  // The whole section is left out when no database figures exist and the engine version finding is
  // absent or has no observed text.
  if (names.empty() && (!version || version->observed.empty())) return "";
  std::string out = "<h2>" + Both("SQL Server и базы данных", "SQL Server and databases") + "</h2>\n";
  if (version && !version->observed.empty()) {
    out += "<p class=\"engine-line\">Версия <span class=\"en\">/ Version</span>: <span class=\"value\">" +
           Html(version->observed) + "</span></p>\n";
  }
  // Only the version line is shown when no database figures exist.
  if (names.empty()) return out;
  out += "<table class=\"figures\"><tr><th>" + Label("База", "Database") + "</th>";
  for (const FigureColumn& col : kFigureColumns) out += "<th>" + Label(col.ru, col.en) + "</th>";
  out += "</tr>\n";
  for (const std::string& name : names) {
    out += "<tr><td class=\"value\">" + Html(name) + "</td>";
    // Each cell looks its finding up again by full id, so the cost grows with databases times
    // columns times findings.
    for (const FigureColumn& col : kFigureColumns) out += FigureCell(FindingOf(run, col.prefix + name));
    out += "</tr>\n";
  }
  return out + "</table>\n";
}

std::string Findings(const RunSummary& run) {
  std::string out = "<h2>" + Both("Проверки", "Checks") + "</h2>\n";
  for (const VerdictLook& look : kLooks) {
    // Ok and Info share the brief table layout; the other verdicts get cards.
    const bool passed = look.verdict == Verdict::Ok || look.verdict == Verdict::Info;
    std::string items;
    for (const ComparedFinding& c : run.findings) {
      if (c.finding.verdict == look.verdict) items += passed ? FindingRow(c) : FindingCard(c);
    }
    // A verdict with no findings gets no heading.
    if (items.empty()) continue;
    out += std::string("<h3>") + look.groupRu + " <span class=\"en\">/ " + look.groupEn + "</span> (" +
           std::to_string(run.counts.Of(look.verdict)) + ")</h3>\n";
    out += passed ? "<table class=\"brief\">\n" + items + "</table>\n" : items;
  }
  return out;
}

std::string ChangeRow(const char* cls, const std::string& id, const LocalizedText& title, const std::string& before,
                      const std::string& now, const std::string& change) {
  return std::string("<tr class=\"") + cls + "\"><td>" + Both(title.ru, title.en) + "<br><span class=\"id\">" +
         IdHtml(id) + "</span></td><td>" + before + "</td><td>" + now + "</td><td>" + change + "</td></tr>\n";
}

std::string Changes(const RunSummary& run) {
  // Without a previous run the section is left out.
  if (!run.previousWritten) return "";
  std::string out = "<h2>" + Both("Изменения с прошлого запуска", "Changes since the last run") + "</h2>\n";
  out += "<p>Прошлый запуск <span class=\"en\">/ Previous run</span>: " + ReadableTime(*run.previousWritten) + "</p>\n";
  out += "<table class=\"changes\"><tr><th>" + Label("Проверка", "Check") + "</th><th>" + Label("Было", "Before") +
         "</th><th>" + Label("Сейчас", "Now") + "</th><th>" + Label("Изменение", "Change") + "</th></tr>\n";
  const std::string none = "—";
  // Rows go changed first, then new, then gone, then unchanged last.
  for (Change kind : {Change::Changed, Change::New}) {
    for (const ComparedFinding& c : run.findings) {
      // An empty optional never equals kind, so without a previous run no finding matches here.
      if (c.change != kind) continue;
      out += ChangeRow(ChangeName(kind), c.finding.id, c.finding.title,
                       c.previousVerdict ? VerdictTag(*c.previousVerdict) : none, VerdictTag(c.finding.verdict),
                       kind == Change::New ? "новая проверка <span class=\"en\">/ new</span>"
                                           : "изменилось <span class=\"en\">/ changed</span>");
    }
  }
  // Previous findings with no counterpart now: their old verdict under Before and a dash under
  // Now.
  for (const PreviousFinding& p : run.gone) {
    out += ChangeRow("gone", p.id, p.title, VerdictTag(p.verdict), none,
                     "больше не проверяется <span class=\"en\">/ no longer reported</span>");
  }
  for (const ComparedFinding& c : run.findings) {
    if (c.change != Change::Same) continue;
    // Dereferences previousVerdict, which SummarizeRun sets for every finding marked Same.
    out += ChangeRow("same", c.finding.id, c.finding.title, VerdictTag(*c.previousVerdict),
                     VerdictTag(c.finding.verdict), "как прежде <span class=\"en\">/ as before</span>");
  }
  return out + "</table>\n";
}

}  // namespace

std::string SummaryPage(const RunSummary& run) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\n";
  // The title holds the computer name and the write time, both escaped.
  out += "<title>LMRTSWizard: " + Html(run.machine.computer) + " " + ReadableTime(run.written) + "</title>\n";
  // kStyle is a raw literal of plain CSS, so it is inserted without escaping.
  out += std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n<div class=\"sheet\">\n";
  out += Header(run);
  out += HealthFigures(run);
  out += Findings(run);
  out += Changes(run);
  // The footer names the two other output files as fixed text.
  out += "<div class=\"foot\">LMRTSWizard " + Html(run.version) +
         ". Для программ <span class=\"en\">/ For programs</span>: LMRTSWizard.findings.json. Полный отчёт "
         "<span class=\"en\">/ Full report</span>: LMRTSWizard.xml.</div>\n";
  return out + "</div>\n</body>\n</html>\n";
}

}  // namespace lmr
