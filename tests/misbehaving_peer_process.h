#pragma once
// Runs tools/misbehaving_peer for a native test: on 127.0.0.1, with a
// bounded lifetime, stopped by its PID.
#include <filesystem>
#include <string>

#include "test_support.h"
#include "tool_process.h"

namespace lmr::test {

class MisbehavingPeer {
 public:
  // mode: "silent" or "trickle"; files go to `dir`, made fresh.
  MisbehavingPeer(const std::string& dir, const std::string& mode) : dir_(std::filesystem::absolute(dir).string()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string portFile = dir_ + "/port";
    process_.Start("misbehaving peer",
                   {LMR_MISBEHAVING_PEER, "--mode", mode, "--port-file", portFile, "--lifetime", "120", "--log",
                    dir_ + "/peer.log"},
                   portFile);
  }

  int Port() const { return process_.Port(); }
  std::string Log() const { return ReadAll(dir_ + "/peer.log"); }

 private:
  std::string dir_;
  ToolProcess process_;
};

}  // namespace lmr::test
