#pragma once
// Runs a Python peer or stand-in from tools/ for a native test: started with
// its arguments, on the port it writes into its port file once it listens,
// stopped by its PID.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace lmr::test {

class ToolProcess {
 public:
  ToolProcess() = default;
  ~ToolProcess() { Stop(); }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  // python3 with `args`; waits up to 10 s for the port. `what` names the
  // tool in errors, `hint` ends the error of a tool that never listened.
  void Start(const std::string& what, std::vector<std::string> args, const std::string& portFile,
             const std::string& hint = "") {
    args.insert(args.begin(), "/usr/bin/python3");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start the " + what);
    }
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string text = ReadAll(portFile);
      if (!text.empty() && text.back() == '\n') port_ = std::stoi(text);
    }
    if (port_ == 0) {
      Stop();
      throw std::runtime_error("the " + what + " did not listen within 10 s" + hint);
    }
  }

  int Port() const { return port_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace lmr::test
