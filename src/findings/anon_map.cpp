/*
 * Keeps the pseudonym map. Parse reads the map file into entries, PseudonymFor looks a value up
 * and appends a new entry when none matches, and MapText writes the entries back in the layout
 * Parse reads. Lookups compare values through Needle, so letter case and runs of blanks do not
 * tell two values apart. New names are numbered within their kind. A new IPv4 address moves into a
 * pseudo-network, one per real network of 256 addresses, and keeps its last number.
 */
#include "findings/anon_map.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "findings/anon_text.h"

namespace lmr {
namespace {

// One row per kind, holding the key the map file writes and the names shown to a person.
// AnonKindKey, AnonKindName and Parse search this table, and a kind not in it gets empty strings.
const struct {
  AnonKind kind;
  const char* key;
  AnonKindNames names;
} kKinds[] = {
    {AnonKind::Computer, "computer", {"имя компьютера", "computer name"}},
    {AnonKind::User, "user", {"имя пользователя", "user name"}},
    {AnonKind::Domain, "domain", {"имя домена", "domain name"}},
    {AnonKind::Host, "host", {"имя сервера", "host name"}},
    {AnonKind::Address, "address", {"сетевой адрес", "network address"}},
};

// Pseudo-networks are 198.18.0.0/15: 512 networks of 256 addresses.
constexpr int kPseudoFirst = 18;
// The third number runs over 256 values in each of 198.18 and 198.19, so NextPseudonym throws once
// 512 real networks have been mapped.
constexpr int kPseudoNetworks = 512;

std::string NetworkOf(const std::vector<int>& p) {
  return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]);
}

// Every separator ends a part, a trailing one included, so "a.b." gives three parts and empty text
// gives one empty part.
std::vector<std::string> Split(std::string_view line, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == separator) {
      parts.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

const char kAnonMapWarning[] =
    "НЕ ОТПРАВЛЯЙТЕ этот файл: в нём настоящие имена и адреса обезличенной копии. "
    "DO NOT SEND this file: it holds the real names and addresses behind the anonymized copy.";

const char* AnonKindKey(AnonKind kind) {
  for (const auto& k : kKinds) {
    if (k.kind == kind) return k.key;
  }
  return "";
}

AnonKindNames AnonKindName(AnonKind kind) {
  for (const auto& k : kKinds) {
    if (k.kind == kind) return k.names;
  }
  return {"", ""};
}

// Each part must be one to three digits, so stoi cannot throw here. Leading zeros are accepted, so
// "010" reads as 10, while "1.2.3" and "1.2.3.4.5" give nothing.
std::optional<std::vector<int>> Ipv4Parts(std::string_view text) {
  const std::vector<std::string> parts = Split(text, '.');
  if (parts.size() != 4) return std::nullopt;
  std::vector<int> numbers;
  for (const std::string& p : parts) {
    if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int n = std::stoi(p);
    if (n > 255) return std::nullopt;
    numbers.push_back(n);
  }
  return numbers;
}

bool Ipv4Kept(std::string_view address) {
  const auto p = Ipv4Parts(address);
  if (!p) return false;
  const bool unspecified = (*p)[0] == 0 && (*p)[1] == 0 && (*p)[2] == 0 && (*p)[3] == 0;
  const bool broadcast = (*p)[0] == 255 && (*p)[1] == 255 && (*p)[2] == 255 && (*p)[3] == 255;
  // Both halves of the /15 count, so the pseudonyms this map hands out are themselves kept as they
  // are.
  const bool pseudo = (*p)[0] == 198 && ((*p)[1] == kPseudoFirst || (*p)[1] == kPseudoFirst + 1);
  return (*p)[0] == 127 || unspecified || broadcast || pseudo;
}

// The first line is skipped unread, since MapText writes the warning there. A trailing CR is
// dropped and empty lines are skipped. Any other line needs exactly three TAB-separated fields, a
// known kind key, and a non-empty pseudonym and value; otherwise the whole parse throws, and the
// message counts lines from 1.
PseudonymMap PseudonymMap::Parse(std::string_view text) {
  PseudonymMap map;
  const std::vector<std::string> lines = Split(text, '\n');
  for (std::size_t n = 1; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> fields = Split(line, '\t');
    const auto kind = fields.size() == 3 ? std::find_if(std::begin(kKinds), std::end(kKinds),
                                                        [&](const auto& k) { return fields[0] == k.key; })
                                         : std::end(kKinds);
    if (kind == std::end(kKinds) || fields[1].empty() || fields[2].empty()) {
      throw std::runtime_error("The anonymization map cannot be read at line " + std::to_string(n + 1));
    }
    map.entries_.push_back({kind->kind, fields[1], fields[2]});
  }
  return map;
}

// The kind is not compared: the first entry whose value folds to the same needle is returned,
// whatever kind it was stored under.
const AnonEntry* PseudonymMap::Find(const std::string& value) const {
  const std::u32string key = Needle(value);
  for (const AnonEntry& e : entries_) {
    if (Needle(e.value) == key) return &e;
  }
  return nullptr;
}

std::string PseudonymMap::NextPseudonym(AnonKind kind, const std::string& value) const {
  const auto address = kind == AnonKind::Address ? Ipv4Parts(value) : std::nullopt;
  if (!address) {
    int count = 0;
    for (const AnonEntry& e : entries_) count += e.kind == kind ? 1 : 0;
    return std::string(AnonKindKey(kind)) + "-" + std::to_string(count + 1);
  }
  // The network's pseudo-network when one of its addresses has one; else the next free one.
  std::set<std::string> taken;
  for (const AnonEntry& e : entries_) {
    const auto real = Ipv4Parts(e.value);
    const auto pseudo = Ipv4Parts(e.pseudonym);
    if (e.kind != AnonKind::Address || !real || !pseudo) continue;
    if (NetworkOf(*real) == NetworkOf(*address)) return NetworkOf(*pseudo) + "." + std::to_string((*address)[3]);
    taken.insert(NetworkOf(*pseudo));
  }
  for (int k = 0; k < kPseudoNetworks; ++k) {
    const std::string network = "198." + std::to_string(kPseudoFirst + k / 256) + "." + std::to_string(k % 256);
    if (!taken.count(network)) return network + "." + std::to_string((*address)[3]);
  }
  throw std::runtime_error("The anonymization map has no pseudo-network left for " + value);
}

// A known value keeps its pseudonym even when asked for under another kind. A new one is appended,
// so entries stay in the order values were first met.
const std::string& PseudonymMap::PseudonymFor(AnonKind kind, const std::string& value) {
  if (const AnonEntry* known = Find(value)) return known->pseudonym;
  entries_.push_back({kind, NextPseudonym(kind, value), value});
  return entries_.back().pseudonym;
}

// Each entry becomes kind key, pseudonym and value with CRLF endings, which is the field order
// Parse expects after the first line.
std::string PseudonymMap::MapText() const {
  std::string text = "\xEF\xBB\xBF" + std::string(kAnonMapWarning) + "\r\n";
  for (const AnonEntry& e : entries_) {
    text += std::string(AnonKindKey(e.kind)) + "\t" + e.pseudonym + "\t" + e.value + "\r\n";
  }
  return text;
}

}  // namespace lmr
