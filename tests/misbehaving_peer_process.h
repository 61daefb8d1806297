#pragma once
// Runs tools/misbehaving_peer for a native test: on 127.0.0.1, with a
// bounded lifetime, stopped by its PID.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace lmr::test {

class MisbehavingPeer {
 public:
  // mode: "silent" or "trickle"; files go to `dir`, made fresh.
  MisbehavingPeer(const std::string& dir, const std::string& mode)
      : dir_(std::filesystem::absolute(dir).string()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string portFile = dir_ + "/port";
    std::vector<std::string> args = {"/usr/bin/python3", LMR_MISBEHAVING_PEER, "--mode", mode, "--port-file",
                                     portFile, "--lifetime", "120", "--log", dir_ + "/peer.log"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start the misbehaving peer");
    }
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string text = ReadAll(portFile);
      if (!text.empty() && text.back() == '\n') port_ = std::stoi(text);
    }
    if (port_ == 0) {
      Stop();
      throw std::runtime_error("the misbehaving peer did not listen within 10 s");
    }
  }
  ~MisbehavingPeer() { Stop(); }
  MisbehavingPeer(const MisbehavingPeer&) = delete;
  MisbehavingPeer& operator=(const MisbehavingPeer&) = delete;

  int Port() const { return port_; }
  std::string Log() const { return ReadAll(dir_ + "/peer.log"); }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace lmr::test
