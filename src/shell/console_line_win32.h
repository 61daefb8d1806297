#pragma once
// One line for whoever started the wizard from a console or a script: to
// its standard output when that was handed over (a file, a pipe), else to
// the console of the parent process when there is one. A program started
// from Explorer or the task scheduler has neither, and nothing is written.
#include <string>

namespace lmr {

// `line` is UTF-8; a console gets it through the W API, a file or a pipe as UTF-8.
void TellConsole(const std::string& line);

}  // namespace lmr
