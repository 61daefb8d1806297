/*
 * Writes a run summary as findings JSON text by hand, and reads an earlier findings file back into
 * a PreviousRun through the small JSON reader. Every string goes through Quoted, which first makes
 * the text valid UTF-8 and then escapes quotes, backslashes and control bytes. Findings and gone
 * findings are each written one object a line through List. ReadPreviousRun accepts only a
 * document of this format in which every finding has an id, a known verdict and a title in both
 * languages.
 */
#include "findings/findings_json.h"

#include <cstdio>

#include "findings/json_reader.h"
#include "findings/utf8_text.h"
#include "findings/verdict.h"

namespace lmr {
namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : ValidUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Localized(const LocalizedText& text) {
  return "{\"ru\": " + Quoted(text.ru) + ", \"en\": " + Quoted(text.en) + "}";
}

// Each empty comparison field is written as JSON null rather than left out, so every finding line
// has the same members.
std::string FindingLine(const ComparedFinding& c) {
  const Finding& f = c.finding;
  return "{\"id\": " + Quoted(f.id) + ", \"verdict\": " + Quoted(VerdictName(f.verdict)) +
         ", \"title\": " + Localized(f.title) + ", \"observed\": " + Quoted(f.observed) +
         ", \"reason\": " + Quoted(f.reason) + ", \"remedy\": " + Localized(f.remedy) +
         ", \"change\": " + (c.change ? Quoted(ChangeName(*c.change)) : "null") +
         ", \"previous_verdict\": " + (c.previousVerdict ? Quoted(VerdictName(*c.previousVerdict)) : "null") + "}";
}

std::string GoneLine(const PreviousFinding& p) {
  return "{\"id\": " + Quoted(p.id) + ", \"verdict\": " + Quoted(VerdictName(p.verdict)) +
         ", \"title\": " + Localized(p.title) + "}";
}

template <class T, class Line>
std::string List(const std::vector<T>& items, Line line) {
  // An empty list stays on one line as []. Otherwise each item gets its own line indented four
  // spaces, with a comma after every item but the last, and the closing bracket is indented two.
  if (items.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t n = 0; n < items.size(); ++n) {
    out += "    " + line(items[n]) + (n + 1 < items.size() ? ",\n" : "\n");
  }
  return out + "  ]";
}

std::optional<PreviousFinding> ReadFinding(const JsonValue& v) {
  const JsonValue* title = v.Member("title");
  const auto id = v.StringMember("id");
  const auto verdictName = v.StringMember("verdict");
  // A missing title, id or verdict, an unknown verdict name, or a title lacking either language
  // rejects the finding, and ReadPreviousRun then rejects the whole file.
  if (!title || !id || !verdictName) return std::nullopt;
  const auto verdict = VerdictFromName(*verdictName);
  const auto ru = title->StringMember("ru");
  const auto en = title->StringMember("en");
  if (!verdict || !ru || !en) return std::nullopt;
  return PreviousFinding{*id, *verdict, {*ru, *en}};
}

}  // namespace

std::string FindingsJson(const RunSummary& run) {
  std::string stages;
  for (const StageSummary& s : run.stages) {
    // The stages form one object keyed by stage key, in the summary's order, with commas only
    // between entries.
    stages += (stages.empty() ? "" : ", ") + Quoted(s.key) + ": " + Quoted(StageStateName(s.state));
  }
  std::string counts;
  // Counts are written for all five verdicts in this fixed order, zeros included.
  for (Verdict v : {Verdict::Ok, Verdict::Info, Verdict::Warning, Verdict::Error, Verdict::NotChecked}) {
    counts += (counts.empty() ? "" : ", ") + Quoted(VerdictName(v)) + ": " + std::to_string(run.counts.Of(v));
  }
  const MachineSummary& m = run.machine;
  return std::string("{\n") + "  \"format\": " + Quoted(kFindingsFormat) + ",\n" +
         "  \"version\": " + Quoted(run.version) + ",\n" + "  \"written\": " + Quoted(run.written) + ",\n" +
         "  \"complete\": " + (run.complete ? "true" : "false") + ",\n" + "  \"stages\": {" + stages + "},\n" +
         "  \"machine\": {\"computer\": " + Quoted(m.computer) + ", \"user\": " + Quoted(m.user) +
         ", \"windows\": " + Quoted(m.windows) + ", \"cpu\": " + Quoted(m.cpu) +
         ", \"memory_mib\": " + std::to_string(m.memoryMiB) + "},\n" +
         "  \"findings\": " + List(run.findings, &FindingLine) + ",\n" +
         "  \"previous\": " + (run.previousWritten ? "{\"written\": " + Quoted(*run.previousWritten) + "}" : "null") +
         ",\n" + "  \"gone\": " + List(run.gone, &GoneLine) + ",\n" + "  \"counts\": {" + counts + "}\n" + "}\n";
}

std::optional<PreviousRun> ReadPreviousRun(std::string_view json) {
  const std::optional<JsonValue> root = ParseJson(json);
  // A missing or non-string format member is an empty optional, which never equals the format
  // string, so the file is rejected just as a foreign format is.
  if (!root || root->StringMember("format") != kFindingsFormat) return std::nullopt;
  const auto written = root->StringMember("written");
  const JsonValue* findings = root->Member("findings");
  if (!written || !findings || findings->kind != JsonValue::Kind::Array) return std::nullopt;
  PreviousRun run{*written, {}};
  for (const JsonValue& item : findings->items) {
    std::optional<PreviousFinding> f = ReadFinding(item);
    // One unreadable finding rejects the whole file rather than giving a partial comparison.
    if (!f) return std::nullopt;
    run.findings.push_back(std::move(*f));
  }
  return run;
}

}  // namespace lmr
