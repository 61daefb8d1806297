#pragma once
// Pseudonyms of an anonymized copy and the real values behind them. The map
// stays on the machine (LMRTSWizard.anon-map.txt beside the report) and each
// later copy reuses it, so a value keeps its pseudonym across runs and
// support can compare copies. Values are UTF-8; a name is the same value
// whatever its letter case, so "SCHOOL-PC" and "school-pc" share a pseudonym.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lmr {

enum class AnonKind { Computer, User, Domain, Host, Address };

// "computer", "user", ... as the map file writes the kind.
const char* AnonKindKey(AnonKind kind);
// What a person is told leaked, in both languages: "имя компьютера", "computer name" ...
struct AnonKindNames {
  const char* ru;
  const char* en;
};
AnonKindNames AnonKindName(AnonKind kind);

struct AnonEntry {
  AnonKind kind;
  std::string pseudonym;
  std::string value;
};

class PseudonymMap {
 public:
  // The map file's text (see MapText); throws naming the line that cannot be read.
  static PseudonymMap Parse(std::string_view text);

  // The pseudonym the value has, a new one when it has none: "computer-2",
  // "user-1" ...; an IPv4 address keeps its shape and its host number, each
  // network of 256 addresses getting a pseudo-network of its own from the
  // benchmark range 198.18.0.0/15, which no school's network uses.
  const std::string& PseudonymFor(AnonKind kind, const std::string& value);

  const std::vector<AnonEntry>& Entries() const { return entries_; }
  // The file's text: a first line, in Russian and English, saying not to
  // send it; then one entry a line: kind, pseudonym, value, TAB between.
  std::string MapText() const;

 private:
  const AnonEntry* Find(const std::string& value) const;
  std::string NextPseudonym(AnonKind kind, const std::string& value) const;
  std::vector<AnonEntry> entries_;
};

// The map's first line.
extern const char kAnonMapWarning[];

// Four dotted numbers of at most 255 each, or nothing.
std::optional<std::vector<int>> Ipv4Parts(std::string_view text);
// Loopback (127/8), the unspecified and broadcast addresses and the
// pseudo-networks themselves: kept as they are.
bool Ipv4Kept(std::string_view address);

}  // namespace lmr
