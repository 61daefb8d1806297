/*
 * Gathers system facts through SystemInfoSources and writes them into the report's SystemInfo
 * element. It also keeps UTF-8 copies in SystemFacts for later pages. Each caption's work runs
 * inside a GuardedStep, so its progress line is marked even when a source throws. GuardedNode
 * closes report elements during unwinding. After the section closes, the stage waits through
 * host.Wait.
 */
#include "sysinfo/system_info_stage.h"

#include "common/local_time.h"
#include "common/text/system_text.h"
#include "common/registry/registry.h"
#include "common/text/text1251.h"
#include "stage/page_captions.h"
#include "sysinfo/version_text.h"
#include "sysinfo/windows_facts.h"

namespace lmr {

// The element names and texts this stage writes are read by support's tools:
// each stays byte for byte as it is.

std::string SystemInfoSources::LocalTime() { return LocalTimeText(""); }
std::string SystemInfoSources::OSVersion() { return WindowsVersionText(); }
std::string SystemInfoSources::ComputerName() { return LocalComputerName(); }
std::string SystemInfoSources::UserName() { return CurrentUserName(); }

// The processor query reports its warnings through warn.
TProcessorInfo SystemInfoSources::Processor(const TWarningBox& warn) {
  TProcessorInfo info;
  GetProcessorInfo(warn, info);
  return info;
}

TMemoryStatus SystemInfoSources::Memory() { return GetMemoryStatus(); }

// Without a real version, no Windows facts are kept and the result is nullopt.
std::optional<WindowsFacts> SystemInfoSources::Windows() {
  const std::optional<RealVersion> version = QueryRealVersion();
  if (!version) return std::nullopt;
  return ReadWindowsFacts(MachineRegistry(), *version);
}

TUU_NDDrivesInfo SystemInfoSources::Drives() {
  TUU_NDDrivesInfo drives;
  GetFixedDrives(drives);
  return drives;
}

void WriteOSVersion(TTavXMLLogProvider& writer, const std::string& versionText) {
  writer.WriteValue("OSVersion", versionText);
}

void WriteCPU(TTavXMLLogProvider& writer, const TProcessorInfo& info) { writer.WriteValue("CPU", info.Name); }

// Only the two totals go into the report; load and available figures are left out.
void WriteMemory(TTavXMLLogProvider& writer, const TMemoryStatus& status) {
  writer.WriteValue("TotalPhys", MemorySizeText(status.dwTotalPhys));
  writer.WriteValue("TotalVirtual", MemorySizeText(status.dwTotalVirtual));
}

void WriteHardDrives(TTavXMLLogProvider& writer, const TUU_NDDrivesInfo& drives) {
  GuardedNode hardDrives(writer, "HardDrives");
  for (size_t n = 0; n < drives.size(); ++n) {
    const TUU_NDDriveInfo& d = drives[n];
    GuardedNode drive(writer, "Drive" + std::to_string(n));
    writer.WriteValue("Name", d.Name);
    writer.WriteValue("DriveTypeInfo", d.DriveTypeInfo);
    writer.WriteValue("DriveTypeWinConst", d.DriveTypeWinConst);
    writer.WriteValue("InfoEx", d.InfoEx);
    // A size is written like "38146MB".
    writer.WriteValue("TotalSpace", DriveSizeText(d.TotalSpace));
    writer.WriteValue("FreeSpace", DriveSizeText(d.FreeSpace));
  }
}

void RunSystemInfoStage(StageHost& host, SystemInfoSources& sources, const TWarningBox& warn, SystemFacts& facts) {
  TTavXMLLogProvider& w = host.ReportWriter;
  const auto& caption = SystemStepCaptions();
  {
    GuardedNode section(w, "SystemInfo");
    // The report gets the windows-1251 text, and the facts copy is then converted to UTF-8 in
    // place.
    facts.time = sources.LocalTime();
    w.WriteValue("Time", facts.time);
    facts.time = Cp1251ToUtf8(facts.time);
    {
      // The step begins here and ends at the closing brace, also when something in between throws.
      GuardedStep step(host.Steps, caption[0]);
      const std::string version = sources.OSVersion();
      WriteOSVersion(w, version);
      facts.versionText = Cp1251ToUtf8(version);
      // The Windows facts are kept for later pages only; none of them are written to the report
      // here.
      facts.windows = sources.Windows();
    }
    {
      GuardedStep step(host.Steps, caption[1]);
      const std::string computer = sources.ComputerName();
      w.WriteValue("ComputerName", computer);
      facts.computer = Cp1251ToUtf8(computer);
      const std::string user = sources.UserName();
      w.WriteValue("User", user);
      facts.user = Cp1251ToUtf8(user);
    }
    {
      GuardedStep step(host.Steps, caption[2]);
      const TProcessorInfo cpu = sources.Processor(warn);
      WriteCPU(w, cpu);
      facts.cpu = Cp1251ToUtf8(cpu.Name);
    }
    {
      GuardedStep step(host.Steps, caption[3]);
      const TMemoryStatus memory = sources.Memory();
      WriteMemory(w, memory);
      // Physical memory is kept in bytes, not MiB.
      facts.totalPhysBytes = memory.dwTotalPhys;
    }
    {
      GuardedStep step(host.Steps, caption[4]);
      const TUU_NDDrivesInfo drives = sources.Drives();
      WriteHardDrives(w, drives);
      std::vector<DriveFacts> found;
      for (const TUU_NDDriveInfo& d : drives)
        found.push_back({d.Name, d.TotalSpace, d.FreeSpace, d.InfoEx.empty(), d.Answered});
      facts.drives = std::move(found);
    }
  }
  // This runs after SystemInfo is closed and the last step is marked; a throw anywhere earlier
  // skips it.
  host.Wait(1000);
}

}  // namespace lmr
