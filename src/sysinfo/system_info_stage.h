#pragma once
// The system page's stage: the "SystemInfo" section of the report.
#include <optional>
#include <string>

#include "findings/facts.h"
#include "stage/step_protocol.h"
#include "sysinfo/drives.h"
#include "sysinfo/memory_status.h"
#include "sysinfo/processor.h"

namespace lmr {

// Where the stage's findings come from; the machine's own probes by default.
class SystemInfoSources {
 public:
  virtual ~SystemInfoSources() = default;
  virtual std::string LocalTime();
  virtual std::string OSVersion();
  virtual std::string ComputerName();
  virtual std::string UserName();
  virtual TProcessorInfo Processor(const TWarningBox& warn);
  virtual TMemoryStatus Memory();
  virtual TUU_NDDrivesInfo Drives();
  // The true Windows name for the findings; none where there is no Windows.
  virtual std::optional<WindowsFacts> Windows();
};

void WriteOSVersion(TTavXMLLogProvider& writer, const std::string& versionText);
void WriteCPU(TTavXMLLogProvider& writer, const TProcessorInfo& info);
void WriteMemory(TTavXMLLogProvider& writer, const TMemoryStatus& status);
void WriteHardDrives(TTavXMLLogProvider& writer, const TUU_NDDrivesInfo& drives);

// Runs the five steps; the warning box is shown for a processor without CPUID.
// `facts` gets what each step wrote, as it goes.
void RunSystemInfoStage(StageHost& host, SystemInfoSources& sources, const TWarningBox& warn, SystemFacts& facts);

}  // namespace lmr
