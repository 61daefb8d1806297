/*
 * Tests the text and JSON layer behind findings: ValidUtf8 repairs byte strings, ParseJson reads
 * one JSON document into a JsonValue tree, FindingsJson writes a RunSummary, and ReadPreviousRun
 * reads such output back. Most tests go round trip. A summary built from HealthyRun facts through
 * EvaluateFindings and SummarizeRun is written with FindingsJson, parsed again and compared field
 * by field with the summary. The parser tests pin both what is accepted, down to escapes and
 * nesting depth, and what is refused, so the writer's output can be judged with the same reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "findings/findings_json.h"
#include "findings/json_reader.h"
#include "findings/rules.h"
#include "findings/utf8_text.h"
#include "run_facts_samples.h"

namespace lmr {
namespace {

// Expected bytes for one replaced sequence; the cases below build their expected output by joining
// one copy of it for each broken byte or broken sequence.
const std::string kFffd = "\xEF\xBF\xBD";

// The cases fix how many replacements a broken input yields. A truncated but otherwise well-formed
// prefix counts once (cut inside, emoji cut short), while overlong forms, surrogate halves and
// values past the maximum are replaced one byte each. Valid text, including a NUL byte, passes
// through unchanged.
TEST(ValidUtf8, KeepsValidTextAndReplacesEachBrokenSequenceOnce) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"Школа № 5 — €, 😀", "Школа № 5 — €, 😀"},
      {"a\x80z", "a" + kFffd + "z"},                               // a stray continuation byte
      {"\xCF\xF0\xE8", kFffd + kFffd + kFffd},                     // windows-1251 "При"
      {"cut \xD0", "cut " + kFffd},                                // cut at the end
      {"\xE2\x82x", kFffd + "x"},                                  // cut inside
      {"\xC0\xAF", kFffd + kFffd},                                 // overlong "/"
      {"\xE0\x80\xAF", kFffd + kFffd + kFffd},                     // overlong, three bytes
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},                     // a surrogate half
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},         // past U+10FFFF
      {"\xF0\x9F\x98", kFffd},                                     // emoji cut short
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},  // valid, if unwelcome
  };
  // The input is streamed after a mismatch so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

// The input has leading whitespace, a trailing CRLF and the key "a" twice; Member("a") must still
// return the array, so a lookup finds the first member of that name.
TEST(ParseJson, ReadsEveryKindOfValue) {
  const std::optional<JsonValue> v =
      ParseJson(" {\"a\": [1, -2.5e3, 0, true, false, null], \"b\": {\"c\": \"d\"}, \"a\": \"second\"}\r\n");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->kind, JsonValue::Kind::Object);
  const JsonValue* a = v->Member("a");
  // ASSERT rather than EXPECT, so the indexing below never reads past a shorter array.
  ASSERT_TRUE(a && a->kind == JsonValue::Kind::Array && a->items.size() == 6);
  EXPECT_EQ(a->items[0].number, 1);
  // -2.5e3 traced: the exponent 3 scales -2.5 to -2500, so fraction and exponent both end up in
  // the one double field number.
  EXPECT_EQ(a->items[1].number, -2500);
  EXPECT_TRUE(a->items[3].boolean);
  EXPECT_EQ(a->items[4].kind, JsonValue::Kind::Bool);
  EXPECT_FALSE(a->items[4].boolean);
  EXPECT_EQ(a->items[5].kind, JsonValue::Kind::Null);
  // StringMember gives text only when the member is a string, so on the object "b" it gives
  // nullopt; Member on an absent key gives nullptr instead of failing.
  EXPECT_EQ(v->Member("b")->StringMember("c"), "d");
  EXPECT_EQ(v->StringMember("b"), std::nullopt);
  EXPECT_EQ(v->Member("zz"), nullptr);
}

TEST(ParseJson, DecodesEscapes) {
  const struct {
    const char* json;
    std::string text;
  } cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "Aé€"},
      {R"("\ud83d\ude00")", "😀"},
      {R"("\ud800x")", kFffd + "x"},  // a lone high half
      {R"("\udc00")", kFffd},         // a lone low half
      {R"("\ud800\u0041")", kFffd + "A"},
      {R"("\u0000")", std::string(1, '\0')},
      {"\"raw \xD0\xAF and \xFF\"", "raw Я and " + kFffd},
  };
  for (const auto& c : cases) {
    // Every case must parse; text holds the decoded string value.
    const std::optional<JsonValue> v = ParseJson(c.json);
    ASSERT_TRUE(v) << c.json;
    EXPECT_EQ(v->text, c.text) << c.json;
  }
}

// Each input must give nullopt: empty or blank input, trailing commas, unquoted keys, missing
// colons or commas, two top-level values, a raw tab in a string, bad escapes, numbers outside JSON
// grammar, partial literals, a leading byte order mark, and nesting past kJsonMaxDepth.
TEST(ParseJson, RefusesWhatIsNotExactlyOneValue) {
  // Balanced brackets one level deeper than kJsonMaxDepth, so only the depth bound can refuse this
  // input.
  const std::string deep = std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
  // Far deeper than the bound and never closed; it must be refused with a plain nullopt like the
  // others.
  const std::string hostile = std::string(200000, '[');
  for (const std::string& bad : {std::string(""),
                                 std::string("   "),
                                 std::string("{"),
                                 std::string("[1,]"),
                                 std::string("{\"a\":1,}"),
                                 std::string("{a:1}"),
                                 std::string("{\"a\" 1}"),
                                 std::string("[1] [2]"),
                                 std::string("\"open"),
                                 std::string("\"tab\there\""),
                                 std::string("\"\\x\""),
                                 std::string("\"\\u12\""),
                                 std::string("\"\\u12G4\""),
                                 std::string("01"),
                                 std::string("-"),
                                 std::string("1."),
                                 std::string(".5"),
                                 std::string("1e"),
                                 std::string("+1"),
                                 std::string("tru"),
                                 std::string("nul"),
                                 std::string("NaN"),
                                 std::string("[\"a\" \"b\"]"),
                                 std::string("\xEF\xBB\xBF{}"),
                                 deep,
                                 hostile}) {
    // Only the first 40 characters are printed, which keeps the deep and hostile cases readable.
    EXPECT_FALSE(ParseJson(bad)) << bad.substr(0, 40);
  }
  // Exactly kJsonMaxDepth levels still parse, so the bound is inclusive: depth kJsonMaxDepth
  // passes, kJsonMaxDepth + 1 fails.
  const std::string deepest = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(ParseJson(deepest));
}

// Healthy facts with two faults, a stopped engine and no internet, plus a computer name holding
// quotes and a backslash so the writer's escaping is exercised; there is no previous run.
RunSummary SampleRun() {
  RunFacts facts = HealthyRun();
  facts.engine.facts.running = false;
  facts.engine.facts.state = "Stop";
  facts.network.facts.internet = false;
  facts.system.facts.computer = "PC \"7\" \\ 8";
  return SummarizeRun(facts, EvaluateFindings(facts), "2026-12-12T23:40:05+03:00", std::nullopt);
}

// Member order of the written root is checked as a whole list, so renaming, reordering, adding or
// dropping a key changes this test.
TEST(FindingsJson, ReadsBackAsTheShapeProgramsExpect) {
  const RunSummary run = SampleRun();
  const std::optional<JsonValue> root = ParseJson(FindingsJson(run));
  ASSERT_TRUE(root);
  std::vector<std::string> keys;
  for (const auto& m : root->members) keys.push_back(m.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "written", "complete", "stages", "machine", "findings",
                                            "previous", "gone", "counts"}));
  EXPECT_EQ(root->StringMember("format"), "lmrtswizard-findings/1");
  EXPECT_EQ(root->StringMember("version"), run.version);
  // Without this, the version check would also pass on two empty strings.
  EXPECT_FALSE(run.version.empty());
  EXPECT_EQ(root->StringMember("written"), "2026-12-12T23:40:05+03:00");
  EXPECT_TRUE(root->Member("complete")->boolean);
  // With no previous run, previous is null and gone is an empty array.
  EXPECT_EQ(root->Member("previous")->kind, JsonValue::Kind::Null);
  EXPECT_TRUE(root->Member("gone")->items.empty());

  const JsonValue* stages = root->Member("stages");
  // Every stage ran in SampleRun, so each one reports done.
  for (const char* stage : {"system", "engine", "installation", "database", "network"}) {
    EXPECT_EQ(stages->StringMember(stage), "done") << stage;
  }
  const JsonValue* machine = root->Member("machine");
  EXPECT_EQ(machine->StringMember("computer"), "PC \"7\" \\ 8");
  EXPECT_EQ(machine->StringMember("user"), "admin");
  EXPECT_EQ(machine->StringMember("windows"), "Windows 10 Pro 22H2, build 19045, 64-bit");
  EXPECT_EQ(machine->Member("memory_mib")->number, 8192);

  const JsonValue* findings = root->Member("findings");
  // Findings are written in the summary's order, index for index; change and previous_verdict are
  // null because no previous run was given.
  ASSERT_EQ(findings->items.size(), run.findings.size());
  for (std::size_t n = 0; n < run.findings.size(); ++n) {
    const JsonValue& j = findings->items[n];
    const Finding& f = run.findings[n].finding;
    EXPECT_EQ(j.StringMember("id"), f.id);
    EXPECT_EQ(j.StringMember("verdict"), VerdictName(f.verdict));
    EXPECT_EQ(j.Member("title")->StringMember("ru"), f.title.ru);
    EXPECT_EQ(j.Member("title")->StringMember("en"), f.title.en);
    EXPECT_EQ(j.StringMember("observed"), f.observed);
    EXPECT_EQ(j.StringMember("reason"), f.reason);
    EXPECT_EQ(j.Member("remedy")->StringMember("ru"), f.remedy.ru);
    EXPECT_EQ(j.Member("remedy")->StringMember("en"), f.remedy.en);
    EXPECT_EQ(j.Member("change")->kind, JsonValue::Kind::Null);
    EXPECT_EQ(j.Member("previous_verdict")->kind, JsonValue::Kind::Null);
  }

  const JsonValue* counts = root->Member("counts");
  // The five verdict counts must add up to the number of findings, so each finding lands in
  // exactly one count.
  double total = 0;
  for (const char* name : {"ok", "info", "warning", "error", "not_checked"}) total += counts->Member(name)->number;
  EXPECT_EQ(total, static_cast<double>(run.findings.size()));
  EXPECT_EQ(counts->Member("error")->number, 1);    // the stopped service
  EXPECT_EQ(counts->Member("warning")->number, 1);  // no internet
}

// A stage that stopped with an error still counts as run: complete is false here only because
// network, reset to its default, is not_run.
TEST(FindingsJson, AnIncompleteRunSaysWhichStagesRan) {
  RunFacts facts = HealthyRun();
  facts.database.state = StageState::Error;
  facts.network = {};
  const RunSummary run = SummarizeRun(facts, EvaluateFindings(facts), "t", std::nullopt);
  const std::optional<JsonValue> root = ParseJson(FindingsJson(run));
  ASSERT_TRUE(root);
  EXPECT_FALSE(root->Member("complete")->boolean);
  EXPECT_EQ(root->Member("stages")->StringMember("database"), "error");
  EXPECT_EQ(root->Member("stages")->StringMember("network"), "not_run");
  facts.network.state = StageState::Error;
  // With network also in Error and no findings at all, complete turns true, so completeness
  // depends on stage states alone.
  EXPECT_TRUE(ParseJson(FindingsJson(SummarizeRun(facts, {}, "t", std::nullopt)))->Member("complete")->boolean);
}

TEST(FindingsJson, AnyTextStaysValidJsonAndReadsBackReplacedOnlyWhereBroken) {
  RunSummary run = SampleRun();
  Finding& f = run.findings[0].finding;
  f.observed = std::string("quote \" backslash \\ newline \n tab \t bell \x07 nul ") + '\0' + " del \x7F end";
  f.reason = "1251 \xCF\xF0\xE8 and cut \xD0";
  const std::string json = FindingsJson(run);
  EXPECT_NE(json.find("bell \\u0007 nul \\u0000"), std::string::npos);
  EXPECT_EQ(json.find('\x07'), std::string::npos);
  // Output equal to its own repair means the whole written document is valid UTF-8.
  EXPECT_EQ(ValidUtf8(json), json);
  const std::optional<JsonValue> root = ParseJson(json);
  ASSERT_TRUE(root);
  const JsonValue& first = root->Member("findings")->items[0];
  // The quote, backslash, control characters, NUL and DEL read back exactly, while each broken
  // byte of reason reads back as one replacement.
  EXPECT_EQ(first.StringMember("observed"), f.observed);
  EXPECT_EQ(first.StringMember("reason"), "1251 " + kFffd + kFffd + kFffd + " and cut " + kFffd);
}

// Reading back keeps written and, for each finding in order, its id, verdict and both titles.
TEST(ReadPreviousRun, ReadsBackWhatWasWritten) {
  const RunSummary run = SampleRun();
  const std::optional<PreviousRun> back = ReadPreviousRun(FindingsJson(run));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->written, "2026-12-12T23:40:05+03:00");
  ASSERT_EQ(back->findings.size(), run.findings.size());
  for (std::size_t n = 0; n < run.findings.size(); ++n) {
    EXPECT_EQ(back->findings[n].id, run.findings[n].finding.id);
    EXPECT_EQ(back->findings[n].verdict, run.findings[n].finding.verdict);
    EXPECT_EQ(back->findings[n].title.ru, run.findings[n].finding.title.ru);
    EXPECT_EQ(back->findings[n].title.en, run.findings[n].finding.title.en);
  }
}

TEST(ReadPreviousRun, ADamagedOrForeignFileIsNoPreviousRun) {
  const std::string json = FindingsJson(SampleRun());
  // Each prefix, taken every 37 bytes and stopping at least three bytes short of the end, must be
  // refused, so a truncated document is never read as a run.
  for (std::size_t cut = 0; cut + 2 < json.size(); cut += 37) {
    EXPECT_FALSE(ReadPreviousRun(json.substr(0, cut))) << "cut at " << cut;
  }
  // Replaces the first occurrence of from in the good document; the EXPECT_NE reports a pattern
  // that no longer occurs in the written JSON.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = json;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  // Each case breaks one rule: another format version, a renamed format key, an unknown verdict
  // name, a number as verdict, written as an array, a finding that is not an object, a title
  // without ru, a root that is an array, a root with only the format, three MiB of non-JSON, and
  // binary bytes.
  for (const std::string& bad : {
           replaced("lmrtswizard-findings/1", "lmrtswizard-findings/2"),
           replaced("\"format\"", "\"formats\""),
           replaced("\"verdict\": \"ok\"", "\"verdict\": \"fine\""),
           replaced("\"verdict\": \"ok\"", "\"verdict\": 1"),
           replaced("\"written\": \"2026", "\"written\": [\"2026\"], \"x\": \"2026"),
           replaced("\"findings\": [", "\"findings\": [7, "),
           replaced("\"title\": {\"ru\"", "\"title\": {\"ro\""),
           std::string("[]"),
           std::string("{\"format\": \"lmrtswizard-findings/1\"}"),
           std::string(3 * 1024 * 1024, 'x'),
           std::string("\x00\x01\x02garbage", 10),
       }) {
    EXPECT_FALSE(ReadPreviousRun(bad)) << bad.substr(0, 60);
  }
}

}  // namespace
}  // namespace lmr
