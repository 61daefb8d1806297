#pragma once
// The values one stage hands to the later ones, kept by whoever walks the
// pages (the window, or a run without buttons), never by a stage itself.
#include <memory>
#include <string>

#include "database/db_connection.h"

namespace lmr {

// What the installation stage hands to the later stages. The folders and the
// configuration file's path are UTF-8, as typed; the texts read from that
// file are its windows-1251 bytes.
struct InstallationResult {
  bool ServerConfigFound = false;
  std::string ServerFolder;
  std::string ClientFolder;
  std::string DbServer1, DbServer5, DbServer4;
  std::string DbName1, DbName2, DbName3, DbName4, DbName5, DbName6;
  std::string SchoolContentPath;
  std::string TavContentPath;
  std::string ConfigFilePath;
};

struct HandedValues {
  // Set by the engine stage: the engine is installed and its service runs.
  bool EngineRunning = false;
  // Set by the installation stage: folders, configuration and database slots.
  InstallationResult Installation;
  // Left by the database stage: the product database under the product's login.
  std::unique_ptr<DbConnection> ProductConnection;
};

}  // namespace lmr
