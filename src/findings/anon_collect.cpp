/*
 * Gathers the values an anonymized copy must replace. The text of each named report element is
 * decoded to UTF-8, and the findings JSON's "machine" block is parsed; a Collector splits users,
 * computers and hosts into their parts. The plain text of all three files is then scanned for
 * standalone dotted quads and profile folder names. The Collector holds two sets: the kept values,
 * worked out first from listed versions and the online service's host, and the needles seen so
 * far. The needle set makes each value enter once, keeping the kind it was first found with.
 */
#include "findings/anon_collect.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/text/text1251.h"
#include "findings/anon_text.h"
#include "findings/json_reader.h"

namespace lmr {
namespace {

// Server names that mean this machine by no name of its own.
const char* const kLocalServers[] = {"localhost", "(local)", ".", "(localdb)"};
// Profile folders that belong to no person.
const char* const kSharedProfiles[] = {"public",       "all users",    "default",
                                       "default user", "localservice", "networkservice"};
const char* const kProfileParents[] = {"\\users\\", "\\documents and settings\\"};
// After trimming, a value shorter than two bytes is dropped, so "." or a one-letter user is never
// replaced.
constexpr std::size_t kShortestValue = 2;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // Only the start of the text is lowercased, so the prefix passed in must already be lowercase.
  return Lower(text.substr(0, prefix.size())) == prefix;
}

// The texts of every element of that name in the report, as UTF-8.
std::vector<std::string> ElementTexts(const std::string& xml, const std::string& name) {
  std::vector<std::string> texts;
  const std::string open = "<" + name + ">";
  const std::string close = "</" + name + ">";
  // Only an exact "<name>" start tag matches, so a tag with attributes is not read. An element
  // with no close tag ends the search, and later elements of that name are lost.
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const std::size_t begin = at + open.size();
    const std::size_t end = xml.find(close, begin);
    if (end == std::string::npos) break;
    std::string text;
    for (const DecodedChar& c : DecodeRegion(xml, {begin, end}, WrittenForm(FileShape::Xml))) AppendUtf8(text, c.cp);
    texts.push_back(text);
  }
  return texts;
}

// Every "LineN" of the configuration file the report copies.
std::vector<std::string> IniLines(const std::string& xml) {
  std::vector<std::string> lines;
  // Numbering starts at Line0 and stops at the first number with no element, so after Line0 and
  // Line2 only Line0 is read. Every element carrying a given number is collected.
  for (int n = 0;; ++n) {
    const std::vector<std::string> line = ElementTexts(xml, "Line" + std::to_string(n));
    if (line.empty()) return lines;
    lines.insert(lines.end(), line.begin(), line.end());
  }
}

// The host of "tcp:host\instance,port", "http://host:port/path" and the like.
std::string HostPart(std::string text) {
  text = Trim(text);
  for (const char* scheme : {"tcp:", "np:", "http://", "https://"}) {
    if (StartsWithNoCase(text, scheme)) text = text.substr(std::string(scheme).size());
  }
  return Trim(text.substr(0, text.find_first_of("\\,:/")));
}

class Collector {
 public:
  explicit Collector(std::set<std::string> kept) : kept_(std::move(kept)) {}

  // A value containing a tab, CR or LF is rejected. Kept values are compared in lowercase. Repeats
  // are detected through Needle, so case variants of an earlier value are dropped along with the
  // kind they would have brought.
  void Add(AnonKind kind, const std::string& raw) {
    const std::string value = Trim(raw);
    if (value.size() < kShortestValue || value.find_first_of("\t\r\n") != std::string::npos) return;
    if (kept_.count(Lower(value))) return;
    if (!seen_.insert(Needle(value)).second) return;
    values_.push_back({kind, value});
  }

  void AddUser(const std::string& raw) {
    const std::string name = Trim(raw);
    const std::size_t slash = name.find('\\');
    const std::size_t at = name.find('@');
    if (slash != std::string::npos) {
      Add(AnonKind::Domain, name.substr(0, slash));
      Add(AnonKind::User, name.substr(slash + 1));
    } else if (at != std::string::npos) {
      Add(AnonKind::User, name.substr(0, at));
      Add(AnonKind::Domain, name.substr(at + 1));
    } else {
      Add(AnonKind::User, name);
    }
  }

  // A dotted name's domain: the part after its first dot.
  void AddDomainOf(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) Add(AnonKind::Domain, name.substr(dot + 1));
  }

  // "pc1.corp.local" adds Computer "pc1.corp.local", Computer "pc1" and Domain "corp.local". For a
  // name without dots, the second Add repeats the first and is dropped as already seen.
  void AddComputer(const std::string& raw) {
    const std::string name = Trim(raw);
    Add(AnonKind::Computer, name);
    Add(AnonKind::Computer, name.substr(0, name.find('.')));
    AddDomainOf(name);
  }

  void AddHost(const std::string& raw) {
    const std::string host = HostPart(raw);
    const std::string lower = Lower(host);
    if (std::any_of(std::begin(kLocalServers), std::end(kLocalServers), [&](const char* l) { return lower == l; })) {
      return;
    }
    // A dotted-quad host goes through AddAddress, so the kept addresses are not replaced even when
    // they are named as servers.
    if (Ipv4Parts(host)) {
      AddAddress(host);
      return;
    }
    Add(AnonKind::Host, host);
    AddDomainOf(host);
  }

  void AddAddress(const std::string& address) {
    if (Ipv4Parts(address) && !Ipv4Kept(address)) Add(AnonKind::Address, address);
  }

  // Every dotted quad standing as a word of its own.
  void AddAddressesIn(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
      std::string word = text.substr(i, end - i);
      while (!word.empty() && word.back() == '.') word.pop_back();
      const bool alone = (i == 0 || !IsAsciiLetterOrDigit(static_cast<unsigned char>(text[i - 1]))) &&
                         (end == text.size() || !IsAsciiLetterOrDigit(static_cast<unsigned char>(text[end])));
      if (alone) AddAddress(word);
      i = end;
    }
  }

  // The lowercased copy is searched but the segment is cut from the original text at the same
  // offsets; this works because Lower maps byte for byte. In "C:\Users\Ann\Desktop" the segment is
  // "Ann".
  void AddProfilesIn(const std::string& text) {
    const std::string lower = Lower(text);
    for (const char* parent : kProfileParents) {
      const std::string p = parent;
      for (std::size_t at = lower.find(p); at != std::string::npos; at = lower.find(p, at + 1)) {
        const std::size_t begin = at + p.size();
        const std::size_t end = text.find_first_of("\\/\n\"'<>", begin);
        const std::string segment = Trim(text.substr(begin, end == std::string::npos ? end : end - begin));
        const std::string key = Lower(segment);
        if (std::none_of(std::begin(kSharedProfiles), std::end(kSharedProfiles),
                         [&](const char* s) { return key == s; })) {
          Add(AnonKind::User, segment);
        }
      }
    }
  }

  // The method is rvalue-qualified, so the values can be moved out only from a Collector that is
  // finished with.
  std::vector<SensitiveValue> Values() && { return std::move(values_); }

 private:
  std::set<std::string> kept_;
  std::set<std::u32string> seen_;
  std::vector<SensitiveValue> values_;
};

// What the rules above keep though it looks like an address or a host.
std::set<std::string> KeptValues(const std::string& xml, const std::string& plainXml) {
  std::set<std::string> kept;
  const std::string marker = "Version: ";
  // Each run of digits and dots after a "Version: " marker is kept, so a four-part version number
  // is not taken as an address.
  for (std::size_t at = plainXml.find(marker); at != std::string::npos; at = plainXml.find(marker, at + 1)) {
    const std::size_t begin = at + marker.size();
    const std::size_t end = plainXml.find_first_not_of("0123456789.", begin);
    kept.insert(plainXml.substr(begin, end == std::string::npos ? end : end - begin));
  }
  // The host is stored in lowercase because Add compares the lowercased value against this set.
  for (const std::string& service : ElementTexts(xml, "LMROLServerAddress")) kept.insert(Lower(HostPart(service)));
  return kept;
}

}  // namespace

// The order of sources matters because the first kind found for a value wins. A computer name that
// also appears as a user therefore stays a Computer, and the plain-text scans, which come last,
// only add values the elements did not name.
std::vector<SensitiveValue> CollectSensitiveValues(const AnonSources& files) {
  const std::string plainXml = PlainText(files.xml, FileShape::Xml);
  Collector c(KeptValues(files.xml, plainXml));
  for (const std::string& v : ElementTexts(files.xml, "ComputerName")) c.AddComputer(v);
  for (const std::string& v : ElementTexts(files.xml, "User")) c.AddUser(v);
  for (const std::string& line : IniLines(files.xml)) {
    const std::string entry = Trim(line);
    // The key is matched without regard to case, and the host is read from after the first '='.
    if (StartsWithNoCase(entry, "servername=")) c.AddHost(entry.substr(entry.find('=') + 1));
  }
  for (const std::string& v : ElementTexts(files.xml, "ProxyServer")) c.AddHost(v);
  for (const std::string& v : ElementTexts(files.xml, "ProxyUser")) c.AddUser(v);
  for (const std::string& v : ElementTexts(files.xml, "IP")) c.AddAddress(Trim(v));
  // Findings JSON that does not parse adds nothing and raises no error.
  if (const std::optional<JsonValue> json = ParseJson(files.json)) {
    if (const JsonValue* machine = json->Member("machine")) {
      if (const auto computer = machine->StringMember("computer")) c.AddComputer(*computer);
      if (const auto user = machine->StringMember("user")) c.AddUser(*user);
    }
  }
  for (const std::string& plain :
       {plainXml, PlainText(files.json, FileShape::Json), PlainText(files.html, FileShape::Html)}) {
    c.AddAddressesIn(plain);
    c.AddProfilesIn(plain);
  }
  return std::move(c).Values();
}

}  // namespace lmr
