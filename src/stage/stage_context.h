#pragma once
// What a stage gets from whoever walks the pages, and the description of a
// page that runs one: the window shows whichever stage its table names for
// the pressed button, and a run without buttons walks the same table.
#include <string>

#include "database/database_access.h"
#include "findings/facts.h"
#include "online/lmr_olcs_client.h"
#include "stage/handed_values.h"
#include "stage/step_protocol.h"

namespace lmr {

// What a stage asks of the person in front of the wizard.
class StageWindow {
 public:
  virtual ~StageWindow() = default;
  virtual void Warn(const std::string& text, const std::string& caption) = 0;
  virtual void ShowError(const std::string& text, const std::string& caption) = 0;
  // The folders typed on the installation page, UTF-8.
  virtual std::string ServerFolder() = 0;
  virtual std::string ClientFolder() = 0;
  virtual PasswordPrompt& SaPrompt() = 0;
};

struct StageContext {
  StageHost& host;
  HandedValues& values;
  RunFacts& facts;
  StageWindow& window;
  TLMROLCSClient& online;
};

// One page that runs a stage. Pages and controls are the window's numbers.
struct PageEntry {
  int page;
  int startButton;   // its "Начать"
  int progressList;  // 0: the page has no progress list
  const char* mark;  // appended to a finished step's line
  void (*run)(StageContext& context);
  // Where the stage records how it ended.
  StageStatus& (*status)(RunFacts& facts);
  int nextPage;  // -1 on the last page
};

}  // namespace lmr
