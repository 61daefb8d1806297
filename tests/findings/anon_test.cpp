/*
 * Exercises the anonymized copy of a run's three files, which are the windows-1251 report, the
 * findings JSON and the HTML page. PseudonymMap gives each value a stable pseudonym whatever its
 * case and keeps it across runs through its map file. CollectSensitiveValues finds the values,
 * ReplaceValues swaps them in each file's own forms, and FindLeak looks for any form left over.
 * MakeAnonymizedCopy chains these and ends as Made, Refused or Failed. SchoolRun writes
 * real-looking files into a scratch folder, and ExpectNoneOf searches the copies byte by byte
 * without the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/text/text1251.h"
#include "findings/anon_check.h"
#include "findings/anon_collect.h"
#include "findings/anon_copy.h"
#include "findings/anon_map.h"
#include "findings/anon_text.h"
#include "findings/findings_files.h"
#include "report/xml_text.h"
#include "run_facts_samples.h"
#include "scratch_folder.h"
#include "test_support.h"

namespace lmr {
namespace {

using test::ReadAll;
using test::ScratchFolder;
using test::WriteAll;

// A school's values as the stages would hand them over (UTF-8).
const char kComputer[] = "ШКОЛА-7";
// Shows up in the report as the domain and user pair and in the media control's profile path.
const char kUser[] = "ivanova";
const char kDomain[] = "GYMN12";
const char kDbHost[] = "srv-db.gymn12.local";
// Shares its first three parts with kAdapter, so both must get the same pseudo-network.
const char kDbAddress[] = "10.20.30.40";
const char kProxy[] = "10.20.30.1";
const char kProxyUser[] = "kassa2";
const char kAdapter[] = "10.20.30.15";
// On another network, so it gets another pseudo-network.
const char kOtherAdapter[] = "192.168.5.7";
// A profile folder name, which must be collected as a user.
const char kProfile[] = "Пётр";

std::string Element(const std::string& name, const std::string& utf8) {
  // The report is windows-1251, so each value is converted before it becomes an element.
  return XMLElement(Utf8To1251(utf8), name, true);
}

// The report as the stages write it, windows-1251, still open as the window holds it.
std::string SchoolReport() {
  // The prolog's break is \n\r, as the stages write it; the root is left open, and SchoolRun adds
  // its end tag when it writes the file.
  std::string x = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\r<LMRTSWizard.xml>\n\r<SystemInfo>";
  x += Element("Time", "13.12 2026г 11:43:49:733") + Element("ComputerName", kComputer) +
       Element("User", std::string(kDomain) + "\\" + kUser) + "</SystemInfo><LumaroOptions><Server><ServerFiles>" +
       Element("File0", "LMRServer.exe Version: 3.1.0.27") + "</ServerFiles>" +
       Element("TavContentPath", "C:\\Documents and Settings\\" + std::string(kProfile) + "\\Content") + "<INI>" +
       Element("Line0", "[Database1]") + Element("Line1", std::string("ServerName=") + kDbHost + "\\SQLEXPRESS") +
       Element("Line2", "ServerName=localhost") + Element("Line3", std::string("ServerName=") + kDbAddress + ",1433") +
       "</INI></Server></LumaroOptions><NetWork><Online><ProxyParams>" + Element("ProxyServer", kProxy) +
       Element("ProxyUser", kProxyUser) + Element("LMROLServerAddress", "online.lumaro.example") +
       "</ProxyParams></Online><NetAdapters><Adapter0>" + Element("IP", kAdapter) + Element("IP", "127.0.0.1") +
       Element("IP", "0.0.0.0") + "</Adapter0><Adapter1>" + Element("IP", kOtherAdapter) +
       "</Adapter1></NetAdapters></NetWork>";
  return x;
}

RunFacts SchoolFacts() {
  // Starts from HealthyRun and puts the same school values into the facts, so the findings file
  // and the page carry them too.
  RunFacts r = HealthyRun();
  r.system.facts.computer = kComputer;
  r.system.facts.user = std::string(kDomain) + "\\" + kUser;
  r.installation.facts.tavContent->path = "C:\\Documents and Settings\\" + std::string(kProfile) + "\\Content";
  // A profile path under C:\Users, so the user name reaches the findings in that form as well.
  r.installation.facts.mediaControlPath = "C:\\Users\\" + std::string(kUser) + "\\axTavMedia.ocx";
  // A failed connect whose text holds both the host with its instance and the address.
  r.database.facts.slots[1].connect =
      CheckOutcome{false, std::string("Login timeout to ") + kDbHost + "\\SQLEXPRESS (" + kDbAddress + ")"};
  r.network.facts.proxy = ProxyFacts{true, kProxy, 3128, kProxyUser, true, "http://online.lumaro.example/ol/"};
  r.network.facts.online = OnlineFacts{OnlineState::Unreachable, "http://online.lumaro.example/ol/",
                                       std::string("the proxy ") + kProxy + " refused " + kProxyUser};
  return r;
}

// A run's three files in a folder of their own.
struct SchoolRun {
  // Writes the report closed, then FindingsFiles, given the report's path, writes the findings and
  // the page beside it.
  explicit SchoolRun(const RunFacts& facts = SchoolFacts()) : folder("anon") {
    WriteAll(folder.Path("LMRTSWizard.xml"), SchoolReport() + "</LMRTSWizard.xml>");
    FindingsFiles files(folder.Path("LMRTSWizard.xml"));
    files.Write(facts);
  }
  // MakeAnonymizedCopy takes the folder as a path ending in a slash.
  std::string Dir() const { return folder.Root().u8string() + "/"; }
  std::string Read(const char* name) const { return ReadAll(folder.Path(name)); }
  ScratchFolder folder;
};

std::string LowerAscii(std::string s) {
  // std::tolower in the default C locale changes only A to Z, so windows-1251 Cyrillic bytes are
  // left as they are; that is the "Latin case aside" below.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Looked for here without the wizard's own reading: the plain bytes of each
// value, windows-1251 in the report and UTF-8 beside it, Latin case aside.
void ExpectNoneOf(const std::vector<std::string>& values, const SchoolRun& run) {
  const std::string xml = LowerAscii(run.Read(kAnonReportName));
  const std::string json = LowerAscii(run.Read(kAnonFindingsName));
  const std::string html = LowerAscii(run.Read(kAnonPageName));
  // Guards against an empty copy passing every search below.
  ASSERT_FALSE(xml.empty());
  for (const std::string& v : values) {
    // The report copy is searched for the windows-1251 bytes, the other two copies for the UTF-8
    // bytes.
    EXPECT_EQ(xml.find(LowerAscii(Utf8To1251(v))), std::string::npos) << v;
    EXPECT_EQ(json.find(LowerAscii(v)), std::string::npos) << v;
    EXPECT_EQ(html.find(LowerAscii(v)), std::string::npos) << v;
  }
}

// Exact match on the stored value; the empty result for a missing value is what the callers assert
// against.
std::string PseudonymOf(const PseudonymMap& map, const std::string& value) {
  for (const AnonEntry& e : map.Entries()) {
    if (e.value == value) return e.pseudonym;
  }
  return "";
}

TEST(AnonMap, OneValueOnePseudonymWhateverItsCaseAndAcrossRuns) {
  PseudonymMap map;
  // Pseudonyms are numbered per kind, starting at 1.
  const std::string pc = map.PseudonymFor(AnonKind::Computer, "ШКОЛА-7");
  EXPECT_EQ(pc, "computer-1");
  // Lookup ignores case, Cyrillic included, and also ignores kind: the same value asked as a Host
  // gets the Computer pseudonym.
  EXPECT_EQ(map.PseudonymFor(AnonKind::Host, "школа-7"), pc);
  EXPECT_EQ(map.PseudonymFor(AnonKind::User, "Ivanova"), "user-1");
  EXPECT_EQ(map.PseudonymFor(AnonKind::User, "petrov"), "user-2");

  const std::string text = map.MapText();
  // MapText begins with a UTF-8 byte order mark, then the warning and \r\n.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF" + std::string(kAnonMapWarning) + "\r\n", 0), 0u);
  // Parsed here without the byte order mark and at 418 with it; both load.
  PseudonymMap later = PseudonymMap::Parse(text.substr(3));
  EXPECT_EQ(later.PseudonymFor(AnonKind::User, "IVANOVA"), "user-1");
  EXPECT_EQ(later.PseudonymFor(AnonKind::Computer, "ШКОЛА-7"), "computer-1");
  // The parsed map continues numbering, so the next new user is user-3.
  EXPECT_EQ(later.PseudonymFor(AnonKind::User, "sidorov"), "user-3");
  // The four entries are the computer, Ivanova, petrov and sidorov; the two lookups of known
  // values add nothing.
  EXPECT_EQ(later.Entries().size(), 4u);

  // A line that is not an entry makes Parse throw.
  EXPECT_THROW(PseudonymMap::Parse(std::string(kAnonMapWarning) + "\nnot a line\n"), std::runtime_error);
}

TEST(AnonMap, AddressesKeepTheirShapeOneNetworkOnePseudoNetwork) {
  PseudonymMap map;
  const std::string a = map.PseudonymFor(AnonKind::Address, "192.168.1.10");
  const std::string b = map.PseudonymFor(AnonKind::Address, "192.168.1.20");
  const std::string c = map.PseudonymFor(AnonKind::Address, "10.0.0.5");
  EXPECT_EQ(a, "198.18.0.10");
  EXPECT_EQ(b, "198.18.0.20");
  EXPECT_EQ(c, "198.18.1.5");
  PseudonymMap later = PseudonymMap::Parse(map.MapText());
  // After parsing, a new host on a known network joins its pseudo-network, and a new network takes
  // the next number, 198.18.2.
  EXPECT_EQ(later.PseudonymFor(AnonKind::Address, "192.168.1.77"), "198.18.0.77");
  EXPECT_EQ(later.PseudonymFor(AnonKind::Address, "172.16.9.1"), "198.18.2.1");

  for (const char* kept : {"127.0.0.1", "127.5.6.7", "0.0.0.0", "255.255.255.255", "198.18.0.10"}) {
    EXPECT_TRUE(Ipv4Kept(kept)) << kept;
  }
  for (const char* notKept : {"10.0.0.1", "192.168.1.1", "198.20.0.1"}) EXPECT_FALSE(Ipv4Kept(notKept)) << notKept;
  // Three parts, five parts, a part over 255, a letter and the empty string are all rejected.
  for (const char* notAddress : {"3.1.0", "1.2.3.4.5", "256.1.1.1", "1.2.3.a", ""}) {
    EXPECT_FALSE(Ipv4Parts(notAddress)) << notAddress;
  }
}

TEST(AnonCollect, FindsTheRunsNamesAddressesAndProfilesAndKeepsTheRest) {
  SchoolRun run;
  // The order is report, findings, page; the report passed is the one still open, without its root
  // end tag.
  const AnonSources files{SchoolReport(), run.Read("LMRTSWizard.findings.json"), run.Read("LMRTSWizard.html")};
  std::vector<std::pair<AnonKind, std::string>> found;
  for (const SensitiveValue& v : CollectSensitiveValues(files)) found.emplace_back(v.kind, v.value);
  const std::vector<std::pair<AnonKind, std::string>> expected = {
      {AnonKind::Computer, kComputer},    {AnonKind::Domain, kDomain},        {AnonKind::User, kUser},
      {AnonKind::Host, kDbHost},          {AnonKind::Domain, "gymn12.local"}, {AnonKind::Address, kDbAddress},
      {AnonKind::Address, kProxy},        {AnonKind::User, kProxyUser},       {AnonKind::Address, kAdapter},
      {AnonKind::Address, kOtherAdapter}, {AnonKind::User, kProfile},
  };
  EXPECT_EQ(found, expected);
}

TEST(AnonCollect, ProfileFoldersOfPeopleNotOfTheSystem) {
  // Backslashes are doubled as JSON escapes them; Public and All Users are skipped, even under an
  // upper-case USERS, while a name with a space and a folder on D: are not.
  const std::string json = std::string("{\"findings\": [{\"observed\": \"C:\\\\Users\\\\Мария Ивановна\\\\x\", ") +
                           "\"reason\": \"C:\\\\USERS\\\\Public\\\\x D:\\\\Documents and Settings\\\\All Users\\\\y " +
                           "C:\\\\Documents and Settings\\\\teacher\"}]}";
  std::vector<std::string> users;
  // The report and page hold nothing, so every value comes from the JSON.
  for (const SensitiveValue& v : CollectSensitiveValues({"<r></r>", json, ""})) {
    EXPECT_EQ(v.kind, AnonKind::User);
    users.push_back(v.value);
  }
  EXPECT_EQ(users, (std::vector<std::string>{"Мария Ивановна", "teacher"}));
}

// Each form a value takes in some file, and forms a writer never makes, are
// all found; a longer word or the pseudonym itself is not.
TEST(AnonCheck, FindsAValueInEveryFormTheFilesUse) {
  PseudonymMap map;
  map.PseudonymFor(AnonKind::Computer, "Школа-7");
  map.PseudonymFor(AnonKind::User, "o'brien&co");
  map.PseudonymFor(AnonKind::Address, "10.20.30.40");
  map.PseudonymFor(AnonKind::User, "Ivan  Petrov");
  const struct {
    const char* form;
    AnonSources files;
    bool found;
  } cases[] = {
      {"windows-1251 in the report", {Utf8To1251("<r><a>ШКОЛА-7</a></r>"), "", ""}, true},
      {"windows-1251 bytes in the findings", {"", "{\"r\": \"" + Utf8To1251("школа-7") + "\"}", ""}, true},
      {"UTF-8 in the findings", {"", "{\"r\": \"at школа-7.\"}", ""}, true},
      {"UTF-8 in the report", {"<r>Школа-7</r>", "", ""}, true},
      {"JSON escapes", {"", "{\"r\": \"\\u0428\\u043A\\u043e\\u043b\\u0430-7\"}", ""}, true},
      {"JSON escape of a Latin letter", {"", "{\"r\": \"\\u0031\\u0030.20.30.40\"}", ""}, true},
      {"XML references", {"<r><a>o'brien&#0038;co</a></r>", "", ""}, true},
      {"XML's blanks, two written as one", {"<r><a>IVAN PETROV</a></r>", "", ""}, true},
      {"HTML named reference", {"", "", "<p>O&#39;Brien&amp;Co</p>"}, true},
      {"HTML numeric references", {"", "", "<p>&#1064;&#x43a;ола-7</p>"}, true},
      {"HTML attribute value", {"", "", "<p title=\"10.20.30.40\">x</p>"}, true},
      {"a longer word", {"<r>школа-77 10.20.30.401</r>", "{\"r\": \"xшкола-7\"}", ""}, false},
      {"the pseudonyms", {"<r>computer-1 198.18.0.40</r>", "", ""}, false},
      {"a JSON member name", {"", "{\"10.20.30.40\": 1}", ""}, false},
      {"an element name", {"<Школа-7>x</Школа-7>", "", ""}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindLeak(c.files, map).has_value(), c.found) << c.form;
  }
  // FindLeak answers with the kind of the value it found.
  EXPECT_EQ(FindLeak({"", "", "<p>10.20.30.40</p>"}, map), AnonKind::Address);
}

TEST(AnonCheck, ReportElementsInOrderOnlyWhenWellFormed) {
  const std::string open = SchoolReport();
  // ClosedReport adds the root's end tag only when it is missing, so closing twice changes
  // nothing.
  const std::string closed = ClosedReport(open);
  EXPECT_EQ(closed, open + "</LMRTSWizard.xml>");
  EXPECT_EQ(ClosedReport(closed), closed);
  const auto order = XmlElementOrder(closed);
  ASSERT_TRUE(order);
  // Element names in document order: the root first, then SystemInfo, then Time at index 2.
  EXPECT_EQ(order->size(), 28u);
  EXPECT_EQ(order->front(), "LMRTSWizard.xml");
  EXPECT_EQ((*order)[2], "Time");
  // A report still open is not well formed, so it has no order.
  EXPECT_FALSE(XmlElementOrder(open));
  for (const char* bad :
       {"<a><b></a></b>", "<a></a><b></b>", "<a>x & y</a>", "<a>&#;</a>", "<a></a>tail", "<a><1b></1b></a>", ""}) {
    EXPECT_FALSE(XmlElementOrder(bad)) << bad;
  }
  // The prolog is skipped, references are accepted and an empty element still counts.
  EXPECT_EQ(XmlElementOrder("<?xml version=\"1.0\"?>\n\r<a><b>&lt;&#0092;</b><c/></a>"),
            (std::vector<std::string>{"a", "b", "c"}));
}

TEST(AnonText, ReplacesInTheFilesOwnFormsAndNowhereElse) {
  const std::vector<TextReplacement> r = {
      {"ivanova", "user-1"}, {"gymn12.local", "domain-2"}, {"srv.gymn12.local", "host-1"}};
  // In XML the value is replaced in any case, also inside paths written with &#0092;, while the
  // element named ivanova keeps its name.
  EXPECT_EQ(ReplaceValues(Utf8To1251("<User>IVANOVA</User><ivanova>C:&#0092;Users&#0092;Ivanova</ivanova>"),
                          FileShape::Xml, r),
            "<User>user-1</User><ivanova>C:&#0092;Users&#0092;user-1</ivanova>");
  EXPECT_EQ(
      ReplaceValues("{\"ivanova\": \"\\u0069vanova at srv.gymn12.local, gymn12.local; ivanovas\"}", FileShape::Json, r),
      "{\"ivanova\": \"user-1 at host-1, domain-2; ivanovas\"}");
  // In HTML attribute values are replaced too, and &#39;s still ends the word.
  EXPECT_EQ(ReplaceValues("<td class=\"ivanova\" title=\"Ivanova\">ivanova&#39;s</td>", FileShape::Html, r),
            "<td class=\"user-1\" title=\"user-1\">user-1&#39;s</td>");
}

TEST(AnonCopy, ReplacesEveryValueInTheThreeFilesTheSameWayAndAgainInALaterRun) {
  SchoolRun run;
  const std::string report = run.Read("LMRTSWizard.xml");
  const std::string findings = run.Read("LMRTSWizard.findings.json");
  const AnonCopyResult made = MakeAnonymizedCopy(run.Dir());
  ASSERT_EQ(made.outcome, AnonCopyResult::Outcome::Made) << made.error;
  // "gymn12" and "10.20.30." also check that no part of the domain or the shared network is left
  // behind.
  ExpectNoneOf({kComputer, kUser, kDomain, kDbHost, "gymn12", kDbAddress, kProxy, kProxyUser, kAdapter, kOtherAdapter,
                kProfile, "10.20.30."},
               run);
  // The originals stay exactly as they were.
  EXPECT_EQ(run.Read("LMRTSWizard.xml"), report);
  EXPECT_EQ(run.Read("LMRTSWizard.findings.json"), findings);

  const std::string xml = run.Read(kAnonReportName);
  // Replacement leaves the report's element structure unchanged.
  EXPECT_EQ(XmlElementOrder(xml), XmlElementOrder(report));
  const PseudonymMap map = PseudonymMap::Parse(run.Read(kAnonMapName));
  for (const char* value : {kComputer, kDbAddress, kProxyUser}) {
    const std::string pseudonym = PseudonymOf(map, value);
    ASSERT_FALSE(pseudonym.empty()) << value;
    for (const char* file : {kAnonReportName, kAnonFindingsName, kAnonPageName}) {
      EXPECT_NE(run.Read(file).find(pseudonym), std::string::npos) << value << " in " << file;
    }
  }
  // The first nine characters, such as "198.18.0.", are the pseudo-network, which is the same for
  // two addresses on 10.20.30.
  EXPECT_EQ(PseudonymOf(map, kDbAddress).substr(0, 9), PseudonymOf(map, kAdapter).substr(0, 9));
  for (const char* kept : {"3.1.0.27", "127.0.0.1", "0.0.0.0", "online.lumaro.example", "LMRServer.exe", "SQLEXPRESS",
                           "ServerName=localhost", "13.12 2026"}) {
    EXPECT_NE(xml.find(kept), std::string::npos) << kept;
  }
  // A product name in the findings is left as it is.
  EXPECT_NE(run.Read(kAnonFindingsName).find("LumaroSchool"), std::string::npos);

  // A later run keeps every pseudonym and gives a new value the next one.
  RunFacts later = SchoolFacts();
  later.network.facts.online->reason = "refused by 10.20.31.9";
  SchoolRun second(later);
  // The first run's map goes beside the second run's files so the copy reuses it.
  test::WriteAll(second.folder.Path(kAnonMapName), run.Read(kAnonMapName));
  ASSERT_EQ(MakeAnonymizedCopy(second.Dir()).outcome, AnonCopyResult::Outcome::Made);
  const PseudonymMap again = PseudonymMap::Parse(second.Read(kAnonMapName));
  for (const AnonEntry& e : map.Entries()) EXPECT_EQ(PseudonymOf(again, e.value), e.pseudonym) << e.value;
  EXPECT_EQ(again.Entries().size(), map.Entries().size() + 1);
  // Same report and same map, so the report copy matches byte for byte.
  EXPECT_EQ(second.Read(kAnonReportName), xml);
}

TEST(AnonCopy, AReportStillOpenIsCopiedClosed) {
  SchoolRun run;
  // The report text is passed in still open, and the copy comes out closed.
  const AnonCopyResult made = MakeAnonymizedCopy(run.Dir(), SchoolReport());
  ASSERT_EQ(made.outcome, AnonCopyResult::Outcome::Made) << made.error;
  const std::string xml = run.Read(kAnonReportName);
  // 18 is the length of the root's end tag.
  EXPECT_EQ(xml.substr(xml.size() - 18), "</LMRTSWizard.xml>");
  EXPECT_EQ(XmlElementOrder(xml), XmlElementOrder(ClosedReport(SchoolReport())));
}

// A writer that put the computer's name into a finding as windows-1251
// bytes (no form the findings file uses): the check finds it, the copy goes.
TEST(AnonCopy, AValueLeftInAFormTheAnonymizerDoesNotKnowDeletesTheCopy) {
  SchoolRun run;
  MakeAnonymizedCopy(run.Dir());  // an earlier copy, which must not outlive a refused one
  std::string json = run.Read("LMRTSWizard.findings.json");
  const std::string reason = "\"reason\": \"";
  // Inserted right after the first "reason" member's opening quote.
  json.insert(json.find(reason) + reason.size(), "on " + Utf8To1251(kComputer) + ": ");
  WriteAll(run.folder.Path("LMRTSWizard.findings.json"), json);

  const AnonCopyResult refused = MakeAnonymizedCopy(run.Dir());
  EXPECT_EQ(refused.outcome, AnonCopyResult::Outcome::Refused);
  // The refusal names the kind that leaked, never the value.
  EXPECT_EQ(refused.leaked, AnonKind::Computer);
  const std::string text = AnonCopyResultText(refused);
  // The result text gives the kind in Russian and in English, without the value itself.
  EXPECT_NE(text.find("имя компьютера"), std::string::npos);
  EXPECT_NE(text.find("computer name"), std::string::npos);
  EXPECT_EQ(text.find(kComputer), std::string::npos);
  const std::string console = AnonCopyConsoleLine(refused);
  EXPECT_NE(console.find("deleted: it still held a computer name"), std::string::npos) << console;
  EXPECT_EQ(console.find(kComputer), std::string::npos);
  // Both anonymized copies are gone, the earlier one included, while the originals and the map
  // stay.
  EXPECT_EQ(run.folder.Names(), (std::vector<std::string>{"LMRTSWizard.anon-map.txt", "LMRTSWizard.findings.json",
                                                          "LMRTSWizard.html", "LMRTSWizard.xml"}));
}

TEST(AnonCopy, FailsClearlyAndLeavesNoCopy) {
  SchoolRun run;
  // The warning line is right but the next line is not an entry, so parsing the map fails.
  test::WriteAll(run.folder.Path(kAnonMapName), std::string(kAnonMapWarning) + "\r\nsomething else\r\n");
  const AnonCopyResult damaged = MakeAnonymizedCopy(run.Dir());
  EXPECT_EQ(damaged.outcome, AnonCopyResult::Outcome::Failed);
  // The error mentions the map.
  EXPECT_NE(damaged.error.find("map"), std::string::npos) << damaged.error;

  ScratchFolder empty("anon-empty");
  // A folder with no report at all.
  const AnonCopyResult missing = MakeAnonymizedCopy(empty.Root().u8string() + "/");
  EXPECT_EQ(missing.outcome, AnonCopyResult::Outcome::Failed);
  // The error names the missing report.
  EXPECT_NE(missing.error.find("LMRTSWizard.xml"), std::string::npos) << missing.error;
  EXPECT_NE(AnonCopyResultText(missing).find(missing.error), std::string::npos);
  // The console line is a fixed prefix followed by the error.
  EXPECT_EQ(AnonCopyConsoleLine(missing), "LMRTSWizard: anonymized copy not made: " + missing.error);
  // A failed copy writes nothing, not even a map.
  EXPECT_TRUE(empty.Names().empty());
}

}  // namespace
}  // namespace lmr
