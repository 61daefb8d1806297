#pragma once
// A finding: one check's verdict, what was observed, the reason behind a
// failure and what to do about it. Texts are UTF-8.
#include <string>

namespace lmr {

enum class Verdict { Ok, Info, Warning, Error, NotChecked };

// "ok", "info", "warning", "error", "not_checked".
const char* VerdictName(Verdict verdict);

struct LocalizedText {
  std::string ru;
  std::string en;
};

struct Finding {
  std::string id;  // "engine.running", "db.connect.LumaroSchool", ...
  Verdict verdict = Verdict::NotChecked;
  LocalizedText title;
  std::string observed;  // the value as the stage found it
  std::string reason;    // why it failed or was not checked; empty when it passed
  LocalizedText remedy;  // what to do; empty for ok and info
  std::string route;     // a failed connection's way to its server, shown on the page only
};

}  // namespace lmr
