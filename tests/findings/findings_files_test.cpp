/*
 * Checks FindingsFiles, which keeps a run's findings as a JSON file and an HTML page in the
 * report's folder. StartRun comes before Write: it moves the last run's JSON and page to the
 * previous names. It loads that JSON as Previous() only when the file parses, carries the expected
 * format and stays under kPreviousFindingsMaxBytes. Each Write evaluates the run facts, replaces
 * both files whole and returns the findings. The JSON records whether the run is complete, when it
 * was written and the previous run's summary, against which each finding is marked same or
 * changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>

#include "findings/findings_files.h"
#include "findings/findings_json.h"
#include "findings/json_reader.h"
#include "findings/rules.h"
#include "run_facts_samples.h"
#include "scratch_folder.h"
#include "test_support.h"

namespace lmr {
namespace {

using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// Expected folder listings after a first run and after a later one.
const std::vector<std::string> kBothFiles = {"LMRTSWizard.findings.json", "LMRTSWizard.html"};
const std::vector<std::string> kWithPrevious = {"LMRTSWizard.findings.json", "LMRTSWizard.html",
                                                "LMRTSWizard.previous.html", "LMRTSWizard.previous.json"};

TEST(FindingsFiles, LieBesideTheReport) {
  const struct {
    const char* report;
    const char* folder;
  } cases[] = {
      {"C:\\Tools\\LMRTSWizard.xml", "C:\\Tools\\"},
      {"/media/usb/Отчёты/LMRTSWizard.xml", "/media/usb/Отчёты/"},
      {"LMRTSWizard.xml", ""},
  };
  for (const auto& c : cases) {
    // Each path is the report's folder, separator included, plus a fixed name; a bare report name
    // gives paths with no folder.
    const FindingsFiles files(c.report);
    EXPECT_EQ(files.JsonPath(), std::string(c.folder) + "LMRTSWizard.findings.json");
    EXPECT_EQ(files.HtmlPath(), std::string(c.folder) + "LMRTSWizard.html");
    EXPECT_EQ(files.PreviousPath(), std::string(c.folder) + "LMRTSWizard.previous.json");
  }
}

TEST(FindingsFiles, AFirstRunWritesBothFilesWholeAndNothingElse) {
  ScratchFolder folder("Ελληνικά");
  FindingsFiles files(folder.Path("LMRTSWizard.xml"));
  files.StartRun();
  // An empty folder has no last run.
  EXPECT_FALSE(files.Previous());

  RunFacts facts = HealthyRun();
  // Empty network facts leave the run incomplete, as when a stage is still to come, so the JSON
  // says complete is false.
  facts.network = {};
  const std::vector<Finding> written = files.Write(facts);
  EXPECT_EQ(folder.Names(), kBothFiles);
  const std::vector<Finding> expected = EvaluateFindings(facts);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t n = 0; n < written.size(); ++n) EXPECT_EQ(written[n].id, expected[n].id);

  const std::optional<JsonValue> json = ParseJson(ReadAll(files.JsonPath()));
  ASSERT_TRUE(json);
  EXPECT_FALSE(json->Member("complete")->boolean);
  EXPECT_TRUE(std::regex_match(*json->StringMember("written"),
                               std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:[0-5]\d)")))
      << *json->StringMember("written");
  EXPECT_EQ(json->Member("findings")->items.size(), written.size());
  EXPECT_EQ(json->Member("previous")->kind, JsonValue::Kind::Null);
  // The page already holds an element for online.service although the network stage has not run.
  EXPECT_NE(ReadAll(files.HtmlPath()).find("data-id=\"online.service\""), std::string::npos);

  // The next stage's write replaces both files whole.
  facts.network = HealthyRun().network;
  // Restoring the network facts and writing again flips complete to true without adding files.
  files.Write(facts);
  EXPECT_TRUE(ParseJson(ReadAll(files.JsonPath()))->Member("complete")->boolean);
  EXPECT_EQ(folder.Names(), kBothFiles);
}

TEST(FindingsFiles, TheNextRunComparesWithTheLastRunsFindings) {
  ScratchFolder folder("findings");
  const std::string report = folder.Path("LMRTSWizard.xml");
  RunFacts first = HealthyRun();
  // Only this fact differs between the two runs, so engine.running is the one finding marked
  // changed.
  first.engine.facts.running = false;
  {
    FindingsFiles files(report);
    files.StartRun();
    files.Write(first);
  }
  const std::string firstJson = ReadAll(folder.Path("LMRTSWizard.findings.json"));
  const std::string firstWritten = *ParseJson(firstJson)->StringMember("written");

  FindingsFiles files(report);
  files.StartRun();
  // The last run's page goes with its findings.
  const std::string firstHtml = ReadAll(folder.Path("LMRTSWizard.previous.html"));
  // StartRun moved the two files rather than copying them, so only the previous files remain until
  // Write.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"LMRTSWizard.previous.html", "LMRTSWizard.previous.json"}));
  EXPECT_NE(firstHtml.find("<html"), std::string::npos);
  EXPECT_EQ(ReadAll(files.PreviousPath()), firstJson);
  ASSERT_TRUE(files.Previous());
  EXPECT_EQ(files.Previous()->written, firstWritten);

  files.Write(HealthyRun());
  EXPECT_EQ(folder.Names(), kWithPrevious);
  const std::optional<JsonValue> json = ParseJson(ReadAll(files.JsonPath()));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->Member("previous")->StringMember("written"), firstWritten);
  for (const JsonValue& f : json->Member("findings")->items) {
    const std::string id = *f.StringMember("id");
    EXPECT_EQ(f.StringMember("change"), id == "engine.running" ? "changed" : "same") << id;
  }
  // The page gains the Russian heading for changes since the last run.
  EXPECT_NE(ReadAll(files.HtmlPath()).find("Изменения с прошлого запуска"), std::string::npos);

  // A third run replaces the older previous file.
  const std::string secondJson = ReadAll(files.JsonPath());
  // The third run's previous file holds the second run's JSON, not the first run's.
  FindingsFiles third(report);
  third.StartRun();
  EXPECT_EQ(ReadAll(third.PreviousPath()), secondJson);
  ASSERT_TRUE(third.Previous());
  EXPECT_EQ(third.Previous()->written, *ParseJson(secondJson)->StringMember("written"));
}

TEST(FindingsFiles, ADamagedOrForeignLastFileMeansNoPreviousRun) {
  // A valid findings file from which the damaged variants are made.
  const std::string whole = FindingsJson(SummarizeRun(HealthyRun(), EvaluateFindings(HealthyRun()), "t", std::nullopt));
  for (const std::string& bad :
       {whole.substr(0, whole.size() / 2), std::string("{\"format\": \"other/1\"}"),
        std::string("\xFF\xFE garbage \x00", 14), whole + std::string(kPreviousFindingsMaxBytes, ' ')}) {
    ScratchFolder folder("findings");
    WriteAll(folder.Path("LMRTSWizard.findings.json"), bad);
    FindingsFiles files(folder.Path("LMRTSWizard.xml"));
    files.StartRun();
    EXPECT_FALSE(files.Previous()) << bad.substr(0, 40);
    // A rejected file is still moved aside whole, its byte count kept.
    EXPECT_EQ(ReadAll(files.PreviousPath()).size(), bad.size());
    files.Write(HealthyRun());
    EXPECT_EQ(ParseJson(ReadAll(files.JsonPath()))->Member("previous")->kind, JsonValue::Kind::Null);
  }
}

TEST(FindingsFiles, TheLastPageIsKeptAndAHostileLastFileCostsNothing) {
  ScratchFolder folder("findings");
  // Far past the cap: a flood of elements that would take many times its size to parse.
  std::string flood = "{\"format\": \"lmrtswizard-findings/1\", \"findings\": [";
  while (flood.size() < 8 * 1024 * 1024) flood += "[0,0,0,0,0,0,0,0],";
  flood += "0]}";
  WriteAll(folder.Path("LMRTSWizard.findings.json"), flood);
  WriteAll(folder.Path("LMRTSWizard.html"), "<html>the last page</html>");
  FindingsFiles files(folder.Path("LMRTSWizard.xml"));
  files.StartRun();
  EXPECT_FALSE(files.Previous());
  // The last page is kept even though its JSON was rejected.
  EXPECT_EQ(ReadAll(files.PreviousHtmlPath()), "<html>the last page</html>");
  EXPECT_EQ(ReadAll(files.PreviousPath()).size(), flood.size());
  files.Write(HealthyRun());
  EXPECT_EQ(folder.Names(), kWithPrevious);
}

TEST(FindingsFiles, AFolderThatCannotBeWrittenIsNamed) {
  ScratchFolder folder("findings");
  // The parent folder does not exist, so the first write fails. The message names the JSON file,
  // and the scratch folder stays empty.
  FindingsFiles files(folder.Path("gone") + "/LMRTSWizard.xml");
  files.StartRun();
  try {
    files.Write(HealthyRun());
    FAIL() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("LMRTSWizard.findings.json"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace lmr
