#include "engine/engine_stage.h"

#include <string>

#include "engine/engine_probes.h"
#include "common/text/text1251.h"
#include "report/report_entries.h"
#include "stage/page_captions.h"

namespace lmr {

// The element names and texts this stage writes ("Complite" in its progress
// list too) are read by support's tools: each stays byte for byte as it is.

namespace {

constexpr std::int32_t kServiceRunning = 4;
constexpr std::int32_t kServiceContinuing = 2;

// The found text, or "Error" when the probe could not reach its source.
std::string TextOrError(bool found, const std::string& text) { return found ? text : "Error"; }

}  // namespace

void RunEngineStage(StageHost& host, TRegistry& registry, TLibraryLoader& loader, std::uint32_t platformId,
                    bool& EngineRunning, EngineFacts& facts) {
  TTavXMLLogProvider& w = host.ReportWriter;
  const auto& caption = EngineStepCaptions();
  {
    GuardedNode section(w, "MSDEOptions");
    {
      GuardedStep step(host.Steps, caption[0]);
      EngineRunning = EngineInstalled(registry);
      w.WriteValue("Install", YesNo(EngineRunning));
      facts.installed = EngineRunning;
    }
    {
      GuardedStep step(host.Steps, caption[1]);
      const bool autoStart = EngineAutoStart(registry);
      w.WriteValue("AutoStart", YesNo(autoStart));
      facts.autoStart = autoStart;
    }
    {
      GuardedStep step(host.Steps, caption[2]);
      std::string text;
      const bool found = EngineStateText(registry, loader, text);
      w.WriteValue("State", TextOrError(found, text));
      facts.state = Cp1251ToUtf8(TextOrError(found, text));
      // A fresh query, so the flag follows the service as it is now.
      std::int32_t code = 0;
      const bool answered = EngineServiceState(registry, loader, code);
      EngineRunning = answered && (code == kServiceRunning || code == kServiceContinuing);
      facts.running = EngineRunning;
    }
    {
      GuardedStep step(host.Steps, caption[3]);
      std::string text;
      const bool found = LoginModeText(registry, platformId, text);
      w.WriteValue("LoginMode", TextOrError(found, text));
      facts.loginModeText = Cp1251ToUtf8(TextOrError(found, text));
      std::int32_t mode = 0;
      if (found && EngineLoginMode(registry, mode)) facts.sqlLoginsAllowed = LoginModeAllowsSqlLogins(mode, platformId);
    }
    {
      GuardedStep step(host.Steps, caption[4]);
      std::string name;
      const bool found = EngineCollationName(registry, name);
      w.WriteValue("DefCollationName", TextOrError(found, name));
      facts.collation = Cp1251ToUtf8(TextOrError(found, name));
    }
  }
  host.Wait(1000);
}

}  // namespace lmr
