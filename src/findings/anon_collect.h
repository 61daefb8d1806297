#pragma once
// Which values of a run an anonymized copy replaces, read from the run's own
// files (so the copy can be made from a folder alone, after the run):
// - the report's elements that hold them: "ComputerName", "User", the
//   configuration file's "ServerName=" lines the report copies (each slot's
//   database server), "ProxyServer", "ProxyUser" and each adapter's "IP";
// - the findings file's "machine" block (computer and user);
// - in every value of the three files: each IPv4 address but the kept ones
//   (loopback, unspecified, broadcast), the versions the report lists and the
//   online service's own address; each user-profile folder's name after
//   "\Users\" or "\Documents and Settings\";
// - the domain of a "DOMAIN\user" or "user@domain" name and of a host name
//   with dots.
// The service's public address, database, file and element names, versions,
// sizes, verdicts and times are kept.
#include <string>
#include <vector>

#include "findings/anon_map.h"

namespace lmr {

// The run's files as they lie in the folder.
struct AnonSources {
  std::string xml;   // LMRTSWizard.xml, windows-1251
  std::string json;  // LMRTSWizard.findings.json, UTF-8
  std::string html;  // LMRTSWizard.html, UTF-8
};

struct SensitiveValue {
  AnonKind kind;
  std::string value;  // UTF-8
};

// In the order found, each value once (letter case aside).
std::vector<SensitiveValue> CollectSensitiveValues(const AnonSources& files);

}  // namespace lmr
