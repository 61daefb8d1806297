/*
 * Binds each wizard page to the stage it runs. One small function per stage clears that stage's
 * facts, gathers its inputs from the context and calls the stage with the window's callbacks.
 * Values such as EngineRunning, Installation and ProductConnection reach later stages only through
 * c.values, so pages must run in the table's order.
 */
#include "shell/page_table_win32.h"

#include "common/text/system_text.h"
#include "database/bounded_connection.h"
#include "database/database_stage.h"
#include "engine/engine_probes.h"
#include "engine/engine_stage.h"
#include "install/installation_sources_win32.h"
#include "install/installation_stage.h"
#include "network/machine_network_probes_win32.h"
#include "network/network_stage.h"
#include "shell/control_ids.h"
#include "sysinfo/system_info_stage.h"
#include "sysinfo/version_text.h"

namespace lmr {
namespace {

void RunSystem(StageContext& c) {
  SystemInfoSources sources;
  // Cleared first, so a second run of the page leaves none of the first run's facts behind.
  c.facts.system.facts = {};
  RunSystemInfoStage(
      c.host, sources, [&c](const std::string& text, const std::string& caption) { c.window.Warn(text, caption); },
      c.facts.system.facts);
}

void RunEngine(StageContext& c) {
  c.facts.engine.facts = {};
  // EngineRunning is handed in here and read again by the database and network stages.
  RunEngineStage(c.host, MachineRegistry(), MachineLibraryLoader(), QueryOSVersionFigures().dwPlatformId,
                 c.values.EngineRunning, c.facts.engine.facts);
}

void RunInstallation(StageContext& c) {
  c.facts.installation.facts = {};
  RunInstallationStage(c.host, c.window.ServerFolder(), c.window.ClientFolder(),
                       std::make_shared<TMachineInstallationSources>(), c.values.Installation,
                       c.facts.installation.facts);
}

void RunDatabase(StageContext& c) {
  c.facts.database.facts = {};
  // The local engine's facts come from the installation found, the registry and the computer name,
  // before the database stage adds its own.
  ReadLocalEngine(c.values.Installation, MachineRegistry(), LocalComputerName(), c.facts.database.facts);
  RunDatabaseStage(c.host, c.values.EngineRunning, c.values.Installation, &CreateBoundedOdbcConnection,
                   c.window.SaPrompt(), c.values.ProductConnection, c.facts.database.facts);
}

void RunNetwork(StageContext& c) {
  MachineNetworkProbes probes;
  // The network stage takes what earlier pages left: the engine state, whether the installation's
  // server configuration was found, and the product connection as a plain pointer, ownership
  // staying with the handed values.
  const NetworkStageInputs inputs{c.values.EngineRunning, c.values.Installation.ServerConfigFound,
                                  c.values.ProductConnection.get()};
  c.facts.network.facts = {};
  RunNetworkStage(
      c.host, probes, inputs, c.online, [&c](const std::string& text) { c.window.ShowError(text, "Error"); },
      c.facts.network.facts);
}

}  // namespace

// The progress marks ("Complete", the engine page's "Complite") are read
// by support's tools: byte for byte.
const std::vector<PageEntry>& StagePages() {
  // Built once, on the first call, and kept for the program's life. The installation page has no
  // progress list, hence list id 0 and no mark. The -1 after the network page means no page
  // follows.
  static const std::vector<PageEntry> pages = {
      {tsSystem, ID_bsSkinButton2, ID_lbSysAnalysProgress, "Complete", &RunSystem,
       [](RunFacts& f) -> StageStatus& { return f.system; }, tsMSDEInstall},
      {tsMSDEInstall, ID_bsSkinButton3, ID_lbMSDEAnalysProgress, "Complite", &RunEngine,
       [](RunFacts& f) -> StageStatus& { return f.engine; }, tsLumaroInstall},
      {tsLumaroInstall, ID_btnSysAnalys, 0, nullptr, &RunInstallation,
       [](RunFacts& f) -> StageStatus& { return f.installation; }, tsLMRMSDEConfiguration},
      {tsLMRMSDEConfiguration, ID_bsSkinButton4, ID_lbLMRMSDEAnalysProgress, "Complete", &RunDatabase,
       [](RunFacts& f) -> StageStatus& { return f.database; }, tsLMRNetWorkOptions},
      {tsLMRNetWorkOptions, ID_bsSkinButton5, ID_lbNetWorkAnalysProgress, "Complete", &RunNetwork,
       [](RunFacts& f) -> StageStatus& { return f.network; }, -1},
  };
  return pages;
}

}  // namespace lmr
