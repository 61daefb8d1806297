#pragma once
// The wizard's command line: none for a person at the window; for a run
// without buttons (a script, a scheduled task)
//   LMRTSWizard.exe /auto /server:<folder> /client:<folder> [/out:<folder>] [/anonymize]
// Switches begin with "/" or "-" and ignore letter case; "/?" asks for the
// usage. Texts are UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace lmr {

struct RunOptions {
  bool automatic = false;  // /auto: walk the pages without a person
  bool usage = false;      // /?: show how to call the wizard, run nothing
  std::string serverFolder;
  std::string clientFolder;
  std::string outFolder;  // where the report and its files go; empty: the current folder
  bool anonymize = false;
};

struct ParsedCommandLine {
  RunOptions options;  // as far as the line was read; `automatic` holds when "/auto" was among its words
  std::string error;   // why the line is refused; empty for a good one
};

// The words of a command line (the program's name left out), split as
// Windows programs split them: blanks and tabs separate words outside
// double quotes; 2n backslashes before a quote give n and the quote opens or
// closes, 2n+1 give n and a literal quote; other backslashes stay.
std::vector<std::string> SplitCommandLine(std::string_view arguments);

// Reads the arguments of a command line (the program's name left out).
ParsedCommandLine ParseCommandLine(std::string_view arguments);

// The usage, for "/?" and a refused line: UTF-8, lines ended by LF.
extern const char kUsageText[];

}  // namespace lmr
