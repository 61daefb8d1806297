/*
 * Checks the standalone HTML page built from a run summary. Each test builds facts from the
 * healthy sample and summarizes them with a fixed write time, optionally against a previous run.
 * It then renders the page and searches its text. The checks cover one card per finding in order
 * of urgency, and a figures table with one row per database. They also cover print styling with
 * nothing loaded from outside, escaping of every text taken from the machine, the incomplete
 * banner, and the changes section.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "findings/rules.h"
#include "findings/summary_page.h"
#include "findings/utf8_text.h"
#include "run_facts_samples.h"

namespace lmr {
namespace {

// Steps one byte past each hit, so overlapping hits are counted too.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Lowers ASCII letters, enough to find tags and CSS words in any case. The cast to unsigned char
// keeps bytes above 127 valid input for tolower.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A run with a finding of every verdict.
RunFacts MixedRun() {
  // Autostart off gives a warning, as the exit test shows. The media control and reference list
  // spoils add findings of the other verdicts.
  RunFacts facts = HealthyRun();
  facts.engine.facts.autoStart = false;
  facts.installation.facts.mediaControl = MediaControlState::NotRegistered;
  facts.database.facts.objects[0].state = ObjectListState::NoReferenceList;
  return facts;
}

RunSummary Summary(const RunFacts& facts, const std::optional<PreviousRun>& previous = std::nullopt) {
  return SummarizeRun(facts, EvaluateFindings(facts), "2026-12-12T23:40:05+03:00", previous);
}

TEST(SummaryPage, OneElementPerFindingWithItsIdAndVerdictMostUrgentFirst) {
  const RunSummary run = Summary(MixedRun());
  const std::string page = SummaryPage(run);
  for (const ComparedFinding& c : run.findings) {
    const std::string element =
        "data-id=\"" + c.finding.id + "\" data-verdict=\"" + VerdictName(c.finding.verdict) + "\"";
    EXPECT_EQ(Occurrences(page, element), 1u) << element;
  }
  EXPECT_EQ(Occurrences(page, "data-id="), run.findings.size());
  const char* order[] = {"error", "warning", "not_checked", "info", "ok"};
  std::size_t rank = 0;
  for (std::size_t at = page.find("data-verdict=\""); at != std::string::npos;
       at = page.find("data-verdict=\"", at + 1)) {
    // 14 is the length of data-verdict=", so the substring is the verdict word up to its closing
    // quote.
    const std::string verdict = page.substr(at + 14, page.find('"', at + 14) - at - 14);
    while (rank < 5 && verdict != order[rank]) ++rank;
    ASSERT_LT(rank, 5u) << verdict << " out of order";
  }
  // The last card must be an ok one, since the mixed run still has healthy findings.
  EXPECT_EQ(std::string(order[rank]), "ok");
}

// The health figures at a glance, each with its limit, one row per database.
TEST(SummaryPage, HealthFiguresWithTheirLimitsOneRowPerDatabase) {
  RunFacts facts = HealthyRun();
  // The file figures use the same unit that makes 64000 into 500 MiB, which is 8 KiB. So 222823
  // units is about 1741 MiB, 85 % of the 2 GiB limit, and the row shows it as a warning. The log's
  // 5120 units give 40 MiB.
  facts.database.facts.health[1].files = QueryAnswer<DatabaseFilesFacts>{DatabaseFilesFacts{222823, 5120}, ""};
  // The sample fills both optionals, so the chained access reaches the status text.
  facts.database.facts.health[2].status->value->status = "SUSPECT";
  const std::string page = SummaryPage(Summary(facts));
  const std::size_t table = page.find("<table class=\"figures\">");
  ASSERT_NE(table, std::string::npos);
  // Cut down to the figures table alone, so the later checks cannot match text in the finding
  // cards.
  const std::string figures = page.substr(table, page.find("</table>", table) - table);
  EXPECT_NE(page.find("8.00.2039 SP4, Desktop Engine"), std::string::npos);
  // One row per database, and the sample has three.
  EXPECT_EQ(Occurrences(figures, "<tr><td class=\"value\">"), 3u);
  EXPECT_NE(
      figures.find("<td class=\"v-warning\"><span class=\"symbol\">!</span> 1.7 GiB of 2 GiB (85 %); log 40 MiB</td>"),
      std::string::npos)
      << figures;
  EXPECT_NE(figures.find("<td class=\"v-error\"><span class=\"symbol\">×</span> SUSPECT</td>"), std::string::npos);
  // The untouched first database: 500 MiB of 2 GiB is 24.4 %, shown as 24 %.
  EXPECT_NE(figures.find("500 MiB of 2 GiB (24 %)"), std::string::npos);
  // The figures table stands apart from the cards: it carries no finding ids and comes before the
  // first card.
  EXPECT_EQ(Occurrences(figures, "data-id"), 0u);
  EXPECT_LT(table, page.find("data-id="));
}

TEST(SummaryPage, StandsAloneAndPrints) {
  const std::string page = SummaryPage(Summary(MixedRun()));
  // rfind at position 0 checks that the page begins with the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
  EXPECT_NE(page.find("break-inside: avoid"), std::string::npos);
  const std::string lower = Lower(page);
  // Each of these would load something from outside the page. The search runs on the lowered text,
  // so upper-case forms are caught too.
  for (const char* outside : {"<script", "<link", "src=", "url(", "@import", "@font-face", "href="}) {
    EXPECT_EQ(lower.find(outside), std::string::npos) << outside;
  }
  // Every verdict has its word and its symbol, so black and white still tells them apart.
  for (const char* label : {"Ошибка", "Error", "Предупреждение", "Warning", "Не проверено", "Not checked", "Сведения",
                            "Info", "В порядке", "OK"}) {
    EXPECT_NE(page.find(label), std::string::npos) << label;
  }
  // The Russian wording of the banner for a complete run.
  EXPECT_NE(page.find("Проверка завершена"), std::string::npos);
  EXPECT_NE(page.find("SCHOOL-PC"), std::string::npos);
  // The ISO write time is shown with a space in place of the T and its offset written as
  // UTC+03:00.
  EXPECT_NE(page.find("2026-12-12 23:40:05 (UTC+03:00)"), std::string::npos);
}

TEST(SummaryPage, EscapesEveryTextFromTheMachine) {
  RunFacts facts = MixedRun();
  // Markup, quotes, an apostrophe and an ampersand in one value. It is put both into the
  // installation facts and into a missing database slot, so it ends up inside a finding id.
  const std::string hostile = "<script>alert('x')</script> & \"q\"";
  facts.installation.facts.dbName1 = hostile;
  facts.database.facts.slots[0].name = hostile;
  facts.database.facts.slots[0].exists = false;
  facts.system.facts.computer = "<b>PC</b>";
  // Bytes that are not valid UTF-8, plus a control character, in the user name.
  facts.system.facts.user = "bad \xCF\xF0\xE8 bytes\x01";
  const RunSummary run = Summary(facts);
  const std::string page = SummaryPage(run);
  EXPECT_EQ(Lower(page).find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<b>PC"), std::string::npos);
  // The id attribute shows the full escape set: <, >, ', & and " each become an entity.
  EXPECT_NE(page.find("data-id=\"db.exists.&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;\""),
            std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;PC&lt;/b&gt;"), std::string::npos);
  // The page must equal its own ValidUtf8 form, so no invalid sequence from the user name survives
  // into the output.
  EXPECT_EQ(ValidUtf8(page), page);
  EXPECT_EQ(page.find('\x01'), std::string::npos);
}

TEST(SummaryPage, AnIncompleteRunNamesTheStagesNotRunAndTheError) {
  RunFacts facts = HealthyRun();
  facts.database.state = StageState::Error;
  facts.database.error = "Unknown error";
  // Cleared so that no object-list findings come from the stage that failed.
  facts.database.facts.objects.clear();
  facts.network = {};
  const std::string page = SummaryPage(Summary(facts));
  const std::size_t banner = page.find("class=\"banner incomplete\"");
  ASSERT_NE(banner, std::string::npos);
  // Reads only the banner, up to the first closing div after it, so the stage names and the error
  // must come from the banner itself.
  const std::string text = page.substr(banner, page.find("</div>\n", banner) - banner);
  EXPECT_NE(text.find("Проверка не завершена"), std::string::npos);
  EXPECT_NE(text.find("The run is incomplete"), std::string::npos);
  EXPECT_NE(text.find("Сеть"), std::string::npos);
  EXPECT_NE(text.find("Базы данных"), std::string::npos);
  EXPECT_NE(text.find("Unknown error"), std::string::npos);
  EXPECT_EQ(text.find("Установка"), std::string::npos);  // that stage ran
}

TEST(SummaryPage, ChangesSinceTheLastRunOnlyWhenThereWasOne) {
  const RunFacts facts = MixedRun();
  // Without a previous run, the page has no changes section at all.
  EXPECT_EQ(SummaryPage(Summary(facts)).find("Изменения с прошлого запуска"), std::string::npos);

  // Autostart was ok and is now a warning, and installed is unchanged. The third id is one the run
  // lacks, and its title holds markup to test escaping in the gone row.
  PreviousRun previous{"2026-12-01T08:00:00+03:00",
                       {{"engine.autostart", Verdict::Ok, {"Автозапуск", "Autostart"}},
                        {"engine.installed", Verdict::Ok, {"Установлен", "Installed"}},
                        {"db.exists.Old & <Gone>", Verdict::Error, {"База Old", "Database Old & <Gone>"}}}};
  const std::string page = SummaryPage(Summary(facts, previous));
  const std::size_t section = page.find("Изменения с прошлого запуска");
  ASSERT_NE(section, std::string::npos);
  const std::string changes = page.substr(section);
  EXPECT_NE(changes.find("Changes since the last run"), std::string::npos);
  EXPECT_NE(changes.find("2026-12-01 08:00:00 (UTC+03:00)"), std::string::npos);
  EXPECT_EQ(Occurrences(changes, "<tr class=\"changed\">"), 1u);  // autostart: ok → warning
  EXPECT_EQ(Occurrences(changes, "<tr class=\"same\">"), 1u);     // installed
  EXPECT_EQ(Occurrences(changes, "<tr class=\"gone\">"), 1u);
  // Every other finding is new: that is all of them except the changed one and the same one.
  EXPECT_EQ(Occurrences(changes, "<tr class=\"new\">"), Summary(facts).findings.size() - 2);
  EXPECT_NE(changes.find("Database Old &amp; &lt;Gone&gt;"), std::string::npos);
  // The changed finding's own card says what it was.
  const std::size_t card = page.find("data-id=\"engine.autostart\"");
  ASSERT_NE(card, std::string::npos);
  const std::string cardText = page.substr(card, page.find("</div>\n", card) - card);
  // Inside the card, the changed note comes first, then the old verdict word, then the current
  // one.
  const std::size_t changed = cardText.find("изменилось");
  ASSERT_NE(changed, std::string::npos);
  const std::size_t before = cardText.find("В порядке", changed);
  ASSERT_NE(before, std::string::npos);
  EXPECT_NE(cardText.find("Предупреждение", before), std::string::npos);
}

}  // namespace
}  // namespace lmr
